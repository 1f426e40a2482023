// Links in place of src/ui/TrayShell.cpp.
#include <utility>

#include "ui/TrayIconTestHooks.h"
#include "ui/TrayShell.h"

namespace {
TrayShellCall& Shell() {
    static TrayShellCall call;
    return call;
}

TrayMessageFilterCall& MessageFilter() {
    static TrayMessageFilterCall call;
    return call;
}
}  // namespace

// Moving an empty function in puts the system's own call back.
void SetTrayShellCallForTests(TrayShellCall call) { Shell() = std::move(call); }
void SetTrayMessageFilterCallForTests(TrayMessageFilterCall call) { MessageFilter() = std::move(call); }

BOOL CallTrayShell(DWORD message, NOTIFYICONDATAW* data) {
    return Shell() ? Shell()(message, data) : Shell_NotifyIconW(message, data);
}

BOOL LetMessageThrough(HWND window, UINT message, DWORD action) {
    return MessageFilter() ? MessageFilter()(window, message, action)
                           : ChangeWindowMessageFilterEx(window, message, action, nullptr);
}
