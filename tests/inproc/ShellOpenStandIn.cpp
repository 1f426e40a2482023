#include "inproc/ShellOpenStandIn.h"

#include <utility>

#include "app/ShellOpen.h"

namespace {
ShellOpenStandIn& StandIn() {
    static ShellOpenStandIn standIn;
    return standIn;
}
}  // namespace

void SetShellOpenStandIn(ShellOpenStandIn standIn) { StandIn() = std::move(standIn); }

// An empty std::function tests false, so resetting it restores the shell.
bool OpenWithShell(SHELLEXECUTEINFOW* info) { return StandIn() ? StandIn()(info) : ShellExecuteExW(info) != FALSE; }
