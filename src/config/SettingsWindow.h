#pragma once
// The modal settings window "Velmo-Bot 后台服务管理设置".

// The Settings button: opens the window unless a service is alive, then applies the settings.
void OpenSettings();
