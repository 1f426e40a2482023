#include "app/CloudPage.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "config/AppConfig.h"
#include "config/PathChecks.h"
#include "log/Log.h"

void OpenCloudPage() {
    if (!CloudSet) return;
    std::wstring address = CurrentConfig().CloudUrl;
    // The shell's "open" would as well run a program or open a file named here; the address
    // comes from a file anyone can edit, so only web addresses are handed on.
    if (!IsWebAddress(address)) {
        AppendLog(L"！　云管理地址不是 http:// 或 https:// 网址，未打开", LogWarning);
        return;
    }
    ShellExecuteW(nullptr, L"open", address.c_str(), L"", L"", SW_SHOWNORMAL);
}
