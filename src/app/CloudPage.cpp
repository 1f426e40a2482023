#include "app/CloudPage.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "app/ShellOpen.h"
#include "base/SystemMessage.h"
#include "config/AppConfig.h"
#include "config/PathChecks.h"
#include "log/Log.h"

namespace {

// The shell's reason for a failed open: its last error, else what its SE_ERR_ code stands for
// (kept for ShellExecute's sake, and all some shells give).
DWORD OpenFailure(DWORD lastError, HINSTANCE result) {
    if (lastError != ERROR_SUCCESS) return lastError;
    switch (static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(result))) {
    case 0:
    case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_SHARE: return ERROR_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC: return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND: return ERROR_DLL_NOT_FOUND;
    // SE_ERR_FNF, SE_ERR_PNF and SE_ERR_ACCESSDENIED are the system's codes themselves.
    default: return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(result));
    }
}

}  // namespace

void OpenCloudPage() {
    if (!CloudSet) return;
    std::wstring address = CurrentConfig().CloudUrl;
    // The shell's "open" would as well run a program or open a file named here; the address
    // comes from a file anyone can edit, so only web addresses are handed on.
    if (!IsWebAddress(address)) {
        AppendLog(L"！　云管理地址不是 http:// 或 https:// 网址，未打开", LogWarning);
        return;
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The failure goes to the log with the system's reason, not to a message box of the shell's.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = address.c_str();
    info.nShow = SW_SHOWNORMAL;
    SetLastError(ERROR_SUCCESS);
    if (OpenWithShell(&info)) return;
    const DWORD error = OpenFailure(GetLastError(), info.hInstApp);
    AppendLog(L"！　无法打开云管理地址：" + SystemErrorText(error) + L"（" + std::to_wstring(error) + L"）", LogWarning);
}
