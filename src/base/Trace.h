#pragma once
// Traces for a developer: a call whose failure matters but changes nothing the user sees is
// still looked at, and its failure goes to the debugger (DebugView, or any attached debugger)
// with the place, the call and its last error. Cheap when nothing fails.
#include <windows.h>

// Sends "VelmoBotRun: file(line): call failed, last error N" to the debugger. Keeps the last error.
void TraceWin32Failure(const char* file, int line, const char* call, DWORD error);

// A BOOL-returning Win32 call, traced when it answers FALSE; gives its result back, and the
// caller still finds the call's own last error.
template <typename Result>
Result TraceIfWin32BoolFalse(Result result, const char* file, int line, const char* call) {
    if (!result) TraceWin32Failure(file, line, call, ::GetLastError());
    return result;
}

#define TRACE_IF_WIN32_BOOL_FALSE(call) TraceIfWin32BoolFalse((call), __FILE__, __LINE__, #call)
