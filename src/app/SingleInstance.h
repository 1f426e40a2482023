#pragma once
// One manager per installation directory: a second start hands over to the running one.
#include <windows.h>

#include <string>

#include "base/UniqueHandle.h"

// The main window's class: one per installation directory, so a second start finds it.
std::wstring MainWindowClassName();
// Posted by a second start: show the window and bring it to the front.
UINT ActivateMessage();
// True when another manager of this directory runs: it was asked to show its window and this
// start should end. instanceMutex holds the directory's mutex for as long as this one runs.
bool HandOverToRunningInstance(UniqueHandle& instanceMutex);
