#include "app/ShellOpen.h"

bool OpenWithShell(SHELLEXECUTEINFOW* info) { return ShellExecuteExW(info) != FALSE; }
