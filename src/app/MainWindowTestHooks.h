#pragma once
// What tests look at inside the main window beyond its window and controls; included by
// tests only. UI thread.
#include <windows.h>

class Form;
class PopupMenu;

// Null before the main window exists and after it has been destroyed.
Form* MainForm();
// The tray icon's and the log box's menu.
PopupMenu& MainMenu();
// The picture the tray icon shows now, made for the window's DPI.
HICON MainTrayIcon();
