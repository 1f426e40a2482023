// Linked into VelmoBotRunSeamed.exe, a test build of the manager, in place of app/ShutdownBlock:
// its shutdown block reason calls go to the system and are recorded in "shutdown-block.events" beside the executable, one line a
// call: "<call> <result> <held>", held being the reason the system holds afterwards as
// ShutdownBlockReasonQuery tells it ("-" for none), or "?" where that call is missing (Wine 8 has
// none, and its other two answer FALSE). The query only answers on the window's
// own thread, so it is asked here rather than from the test.
#include <windows.h>

#include <string>

#include "app/ShutdownBlock.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

using QueryCall = BOOL(WINAPI*)(HWND, LPWSTR, DWORD*);

QueryCall Query() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<QueryCall>(
                        reinterpret_cast<void*>(GetProcAddress(user32, "ShutdownBlockReasonQuery")))
                  : nullptr;
}

std::wstring Held(HWND window) {
    static const QueryCall query = Query();
    if (!query) return L"?";
    wchar_t reason[256] = L"";
    DWORD size = 256;
    return query(window, reason, &size) ? std::wstring(reason) : std::wstring(L"-");
}

void Record(const std::wstring& line) {
    wchar_t exe[MAX_PATH * 4];
    std::wstring path(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH * 4));
    path = path.substr(0, path.find_last_of(L'\\')) + L"\\shutdown-block.events";
    UniqueFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const std::string bytes = Utf16ToUtf8(line + L"\r\n");
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), (DWORD)bytes.size(), &written, nullptr);
}

}  // namespace

BOOL HoldSessionEndFor(HWND window, LPCWSTR reason) {
    const BOOL result = ShutdownBlockReasonCreate(window, reason);
    Record(std::wstring(L"create ") + (result ? L"1 " : L"0 ") + Held(window));
    return result;
}

BOOL ReleaseSessionEnd(HWND window) {
    const BOOL result = ShutdownBlockReasonDestroy(window);
    Record(std::wstring(L"destroy ") + (result ? L"1 " : L"0 ") + Held(window));
    return result;
}
