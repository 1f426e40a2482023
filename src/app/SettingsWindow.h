#pragma once
#include <windows.h>
// The modal settings window "Velmo-Bot 后台服务管理设置".

class Form;

// The Settings button: opens the window unless a service is alive, then applies the settings.
// owner is the window that waits while it is open (the main window), or none.
void OpenSettings(HWND owner = nullptr);
// The settings window while it exists (between its creation and its destruction), else null.
Form* SettingsForm();
// The toggle's caption from its tag and checked state: tag + "（开）" or tag + "（关）".
void UpdateAutoStartCaption();
// Removes line breaks, trims and checks the Mirai path, the Velmo path and the address, in that
// order, each also for characters the INI file cannot hold; the first failure is shown in a
// message box owned by the window and gives false.
bool ValidateSettings();
