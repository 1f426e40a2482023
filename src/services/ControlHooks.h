#pragma once
// What the service code needs of the main window. The application registers it at start-up,
// before any service work can run: the services never name the application's functions, so the
// link keeps them below it. Each call is safe from any thread and does nothing while nothing
// is registered (no main window yet).

struct ControlHooks {
    // Recomputes every action control from the service state (one pass, one unit).
    void (*refreshControls)();
    // Disables every action control while a start or stop sequence runs.
    void (*lockControls)();
    // The watchdog disables the console button of a service it finds dead.
    void (*disableConsoleButton)(int serviceIndex);
};

// Kept, not copied, so hooks lives as long as the program; nullptr registers none. Any thread.
void SetControlHooks(const ControlHooks* hooks);

void RefreshControls();
void LockControls();
void DisableConsoleButton(int serviceIndex);
