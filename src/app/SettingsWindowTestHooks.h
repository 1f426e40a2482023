#pragma once
// What tests look at inside the settings window; included by tests only. UI thread.
class Form;

// The settings window while it exists (between its creation and its destruction), else null.
Form* SettingsForm();
