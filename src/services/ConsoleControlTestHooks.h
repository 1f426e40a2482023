#pragma once
// Seams of the console control for tests; included by tests only.
#include <windows.h>

// Called right after every AttachConsole and every FreeConsole of the manager, before the manager
// registers its console control handler again; null for none.
using ConsoleAttachHook = void (*)();
void SetConsoleAttachHook(ConsoleAttachHook hook);

// Called right after the manager has raised Ctrl+C in a console it is attached to; null for none.
using CtrlCRaisedHook = void (*)();
void SetCtrlCRaisedHook(CtrlCRaisedHook hook);

// Takes every console control handler of the manager out of this process's table, so that only
// the default handler, which ends the process, is left: what Windows does at every
// AttachConsole, AllocConsole and FreeConsole. Wine keeps the table.
void EmptyCtrlHandlerTable();

