#pragma once
// The main window's design table: its size, colours and controls.
#include "ui/FormDesign.h"

// The main window's title, also the tray icon's tip.
extern const wchar_t* const kMainTitle;

FormDesign MainWindowDesign(const wchar_t* className);
