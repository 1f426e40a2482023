#pragma once
// The one way out of the program.

// Runs the exit path and destroys the main window (the tray menu's "退出后台管理").
void ExitProgram();
