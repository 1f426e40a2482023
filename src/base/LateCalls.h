#pragma once
// Calls into system libraries that the program reaches only once it runs. The loader maps every
// library the executable imports, and all that each of them imports in turn, and runs their
// start-up, before wWinMain; shell32 alone brings shlwapi and shcore along. Reached through here,
// a library loads at its first call instead: the shell's and OLE's after the window shows, the
// common controls' with the first button, which needs them anyway. A library or function that
// cannot be had fails that call, traced, with the last error set, as the call itself would fail;
// nothing raises an exception (as a linker's delay-load helper would).
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shtypes.h>

// The address of function in the system folder's library, or nullptr (traced, last error set).
// The library is loaded by its full path on first use and stays for the rest of the process: a
// drop target or the tray may call into it until the very end.
FARPROC SystemFunction(const wchar_t* library, const char* function);
// The same from the common controls of version 6, those the program's manifest asks for: loaded
// by name, which the manifest redirects to them, not by a path.
FARPROC CommonControlsFunction(const char* function);

// One name a function, as the system spells it; each answers as the function does when it fails.
namespace Late {
// FALSE.
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
// 0.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT capacity);
// The error as an HRESULT, *path null.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID folder, DWORD flags, HANDLE token, PWSTR* path);
// FALSE.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
// The path's end (no extension).
const wchar_t* PathFindExtensionW(const wchar_t* path);

// FALSE.
BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data);
// FALSE.
BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id);
// 0 (never met: without the library no subclass was set).
LRESULT DefSubclassProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);

// The error as an HRESULT.
HRESULT OleInitialize(LPVOID reserved);
// Nothing.
void OleUninitialize();
// The error as an HRESULT.
HRESULT RegisterDragDrop(HWND window, LPDROPTARGET target);
// The error as an HRESULT.
HRESULT RevokeDragDrop(HWND window);
// Nothing.
void ReleaseStgMedium(LPSTGMEDIUM medium);
// Nothing.
void CoTaskMemFree(LPVOID memory);
}  // namespace Late
