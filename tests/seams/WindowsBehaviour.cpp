// Linked into VelmoBotRunSeamed.exe, a test build of the manager, and into nothing else: there the
// manager meets what Windows does where Wine does otherwise. Windows resets a process's table of
// console control handlers at every AttachConsole and FreeConsole (Wine keeps it), so this build
// loses its handlers at each, as it would on Windows.
#include "services/ConsoleControlTestHooks.h"

namespace {

const bool installed = [] {
    SetConsoleAttachHook(EmptyCtrlHandlerTable);
    return true;
}();

}  // namespace
