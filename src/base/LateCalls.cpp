#include "base/LateCalls.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>
#include <string>

#include "base/Trace.h"

namespace {

// The system's own declaration gives each pointer its type, calling convention and all; decltype
// does not make the executable import the function.
template <typename Pointer>
Pointer Find(const wchar_t* library, const char* function) {
    return reinterpret_cast<Pointer>(SystemFunction(library, function));
}

template <typename Pointer>
Pointer FindCommonControl(const char* function) {
    return reinterpret_cast<Pointer>(CommonControlsFunction(function));
}

HMODULE LoadFromSystemFolder(const wchar_t* library) {
    // By full path: the program's own folder, searched first by a bare name, is not asked. (The
    // search flags of LoadLibraryExW need an update on Windows 7.)
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, n) + L"\\" + library;
    return LoadLibraryW(path.c_str());
}

// The function in module, which was loaded for it (null when it could not be), or nullptr; each
// failure traced.
FARPROC FunctionIn(HMODULE module, const char* function) {
    if (!module) {
        TraceWin32Failure(__FILE__, __LINE__, "LoadLibraryW", GetLastError());
        return nullptr;
    }
    FARPROC address = GetProcAddress(module, function);
    if (!address) TraceWin32Failure(__FILE__, __LINE__, function, GetLastError());
    return address;
}

// What each call answers when its function could not be had.
template <typename Result>
Result Unavailable(Result failed) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return failed;
}

}  // namespace

FARPROC SystemFunction(const wchar_t* library, const char* function) {
    // Never freed: see the header.
    HMODULE module = GetModuleHandleW(library);
    return FunctionIn(module ? module : LoadFromSystemFolder(library), function);
}

FARPROC CommonControlsFunction(const char* function) {
    // Named without a folder: the manifest's redirection, which the loader applies before it looks
    // in any folder, picks version 6 (a full path would bypass it and bring in version 5).
    return FunctionIn(LoadLibraryW(L"comctl32.dll"), function);
}

namespace Late {

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
    static const auto call = Find<decltype(&::Shell_NotifyIconW)>(L"shell32.dll", "Shell_NotifyIconW");
    return call ? call(message, data) : Unavailable<BOOL>(FALSE);
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT capacity) {
    static const auto call = Find<decltype(&::DragQueryFileW)>(L"shell32.dll", "DragQueryFileW");
    return call ? call(drop, index, file, capacity) : Unavailable<UINT>(0);
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID folder, DWORD flags, HANDLE token, PWSTR* path) {
    static const auto call = Find<decltype(&::SHGetKnownFolderPath)>(L"shell32.dll", "SHGetKnownFolderPath");
    if (call) return call(folder, flags, token, path);
    if (path) *path = nullptr;
    return Unavailable(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
    static const auto call = Find<decltype(&::ShellExecuteExW)>(L"shell32.dll", "ShellExecuteExW");
    return call ? call(info) : Unavailable<BOOL>(FALSE);
}

const wchar_t* PathFindExtensionW(const wchar_t* path) {
    static const auto call = Find<decltype(&::PathFindExtensionW)>(L"shlwapi.dll", "PathFindExtensionW");
    if (call) return call(path);
    return Unavailable(path ? path + wcslen(path) : nullptr);
}

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
    static const auto call = FindCommonControl<decltype(&::SetWindowSubclass)>("SetWindowSubclass");
    return call ? call(window, procedure, id, data) : Unavailable<BOOL>(FALSE);
}

BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
    static const auto call = FindCommonControl<decltype(&::RemoveWindowSubclass)>("RemoveWindowSubclass");
    return call ? call(window, procedure, id) : Unavailable<BOOL>(FALSE);
}

LRESULT DefSubclassProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    static const auto call = FindCommonControl<decltype(&::DefSubclassProc)>("DefSubclassProc");
    return call ? call(window, msg, wp, lp) : Unavailable<LRESULT>(0);
}

HRESULT OleInitialize(LPVOID reserved) {
    static const auto call = Find<decltype(&::OleInitialize)>(L"ole32.dll", "OleInitialize");
    return call ? call(reserved) : Unavailable(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
}

void OleUninitialize() {
    static const auto call = Find<decltype(&::OleUninitialize)>(L"ole32.dll", "OleUninitialize");
    if (call) call();
}

HRESULT RegisterDragDrop(HWND window, LPDROPTARGET target) {
    static const auto call = Find<decltype(&::RegisterDragDrop)>(L"ole32.dll", "RegisterDragDrop");
    return call ? call(window, target) : Unavailable(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
}

HRESULT RevokeDragDrop(HWND window) {
    static const auto call = Find<decltype(&::RevokeDragDrop)>(L"ole32.dll", "RevokeDragDrop");
    return call ? call(window) : Unavailable(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
}

void ReleaseStgMedium(LPSTGMEDIUM medium) {
    static const auto call = Find<decltype(&::ReleaseStgMedium)>(L"ole32.dll", "ReleaseStgMedium");
    if (call) call(medium);
}

void CoTaskMemFree(LPVOID memory) {
    static const auto call = Find<decltype(&::CoTaskMemFree)>(L"ole32.dll", "CoTaskMemFree");
    if (call) call(memory);
}

}  // namespace Late
