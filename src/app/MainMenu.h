#pragma once
// The tray icon's and the log box's menu: one popup, whose copy items only the log box shows.
// UI thread.
#include <windows.h>

#include "app/ControlState.h"

class PopupMenu;

// Makes the menu and its handlers. False, the reason written to the debugger, when an item the
// program addresses is not in the menu's design.
bool CreateMainMenu();
// The menu made by CreateMainMenu.
PopupMenu& MainMenu();

// at: the mouse pointer, or the icon's anchor when the menu was asked for from the keyboard.
void ShowTrayMenu(HWND owner, POINT at);
// At the mouse pointer, with 复制 on top.
void ShowLogBoxMenu(HWND owner);

// The items that follow the controls.
void ApplyMenuState(const ControlOutputs& out);
void LockMainMenu();
