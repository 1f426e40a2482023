#pragma once
#include <windows.h>
// The modal settings window "Velmo-Bot 后台服务管理设置".

// The Settings button: opens the window unless a service is alive, then applies the settings.
// owner is the window that waits while it is open (the main window), or none.
void OpenSettings(HWND owner = nullptr);

class Form;
// The settings window's form while it exists (between its creation and its destruction), else null.
Form* SettingsForm();
