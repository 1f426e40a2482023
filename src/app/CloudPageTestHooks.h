#pragma once
// The cloud page's seam for tests; included by tests (and the cloud page) only.
#include <windows.h>
#include <shellapi.h>

#include <functional>

// The call that opens the address (ShellExecuteExW); null puts the system's back.
using CloudOpenCall = std::function<BOOL(SHELLEXECUTEINFOW*)>;
void SetCloudOpenCallForTests(CloudOpenCall call);
