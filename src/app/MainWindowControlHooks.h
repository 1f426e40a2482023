#pragma once
// The main window's side of the control hooks (services/ControlHooks.h).

struct ControlHooks;

// What the services call to refresh, lock or disable the main window's controls, from any thread;
// each does nothing while there is no live main window. The main window registers them as it is
// created.
const ControlHooks* MainWindowControlHooks();
