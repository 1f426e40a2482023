#include "config/DataFolders.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <mutex>

#include "base/ComOwners.h"
#include "base/LateCalls.h"
#include "base/UniqueHandle.h"
#include "config/AppConfig.h"
#include "config/ConfigState.h"
#include "config/PathChecks.h"

namespace {

std::wstring Fallback() {
    std::wstring base;
    DWORD needed = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (needed > 1) {
        base.resize(needed);
        base.resize(GetEnvironmentVariableW(L"LOCALAPPDATA", base.data(), needed));
    }
    if (base.empty()) {
        UniqueCoTaskMemString known;
        // The path is allocated even when the call fails, and is the caller's to free either way.
        if (SUCCEEDED(Late::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, known.put())) && known) base = known.get();
    }
    if (base.empty()) return {};
    if (base.back() == L'\\') base.pop_back();
    return base + L"\\VelmoBotRun";
}

DataFolderChoice Current() {
    std::lock_guard<std::mutex> lock(TheConfigState().foldersLock);
    return TheConfigState().folders;
}

}  // namespace

bool ProbeFolderForFiles(const std::wstring& folder) {
    // What Windows really allows, ACL, read-only media and all: a file made and removed at once.
    for (int attempt = 0; attempt < 10; ++attempt) {
        wchar_t name[64];
        swprintf(name, 64, L"\\~VelmoBotRun-%lu-%d.tmp", GetCurrentProcessId(), attempt);
        UniqueFile probe(CreateFileW((folder + name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                     nullptr));
        if (probe) return true;
        if (GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

std::wstring FallbackFolder() { return Fallback(); }

void ChooseDataFolders() {
    const std::wstring run = RunDirectory();
    const std::wstring runLogs = run + L"\\logs";
    DataFolderChoice c;
    c.made = true;
    c.settingsAway = !FolderTakesFiles(run);
    CreateDirectoryW(runLogs.c_str(), nullptr);
    c.logsAway = !IsDirectory(runLogs) || !FolderTakesFiles(runLogs);
    if (c.settingsAway || c.logsAway) {
        c.fallback = Fallback();
        CreateDirectoryW(c.fallback.c_str(), nullptr);
        // Nowhere better: everything stays beside the executable, where it fails as before.
        if (c.fallback.empty() || !IsDirectory(c.fallback)) c = DataFolderChoice{true};
    }
    std::lock_guard<std::mutex> lock(TheConfigState().foldersLock);
    TheConfigState().folders = c;
}

std::wstring SettingsFolder() {
    const DataFolderChoice c = Current();
    return c.settingsAway ? c.fallback : RunDirectory();
}

std::wstring LogFolder() {
    const DataFolderChoice c = Current();
    return (c.logsAway ? c.fallback : RunDirectory()) + L"\\logs";
}

std::optional<std::wstring> DataFoldersNotice() {
    const DataFolderChoice c = Current();
    if (c.settingsAway && c.logsAway) return L"～　无法写入程序所在的文件夹，设置和日志保存在 " + c.fallback + L"　～";
    if (c.settingsAway) return L"～　无法写入程序所在的文件夹，设置保存在 " + c.fallback + L"　～";
    if (c.logsAway) return L"～　无法写入程序所在文件夹的 logs，日志保存在 " + c.fallback + L"\\logs　～";
    return std::nullopt;
}
