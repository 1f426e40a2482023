#include "config/AppConfig.h"

#include <windows.h>

#include <mutex>

#include "base/Text.h"
#include "config/IniFile.h"
#include "config/PathChecks.h"
#include "config/SettingsBinding.h"
#include "log/Log.h"
#include "services/ControlHooks.h"
#include "services/ServiceState.h"

std::atomic<int32_t> CloudSet{0};

namespace {
std::mutex configLock;
AppConfig config;
std::wstring iniPath;
SettingsFields* openFields = nullptr;
std::wstring runDirectoryOverride;

constexpr const char* kSection = "VelmoBotRun";
// The values are read as into a buffer of 10240 bytes: at most 10239 of them.
constexpr size_t kMaxValueBytes = 10239;

std::wstring ReadValue(const std::wstring& path, const char* key, const std::wstring& current) {
    std::string bytes;
    if (!ReadIniValue(path, kSection, key, bytes)) return current;
    if (bytes.size() > kMaxValueBytes) bytes.resize(kMaxValueBytes);
    return GbkToUtf16(bytes);
}
}  // namespace

AppConfig CurrentConfig() {
    std::lock_guard<std::mutex> lock(configLock);
    return config;
}

void SetCurrentConfig(const AppConfig& value) {
    std::lock_guard<std::mutex> lock(configLock);
    config = value;
}

std::wstring ServiceRunFile(int serviceIndex) {
    std::lock_guard<std::mutex> lock(configLock);
    return serviceIndex == VelmoService ? config.VelmoPath : config.MiraiPath;
}

void SetOpenSettingsFields(SettingsFields* fields) { openFields = fields; }
SettingsFields* OpenSettingsFields() { return openFields; }

std::wstring RunDirectory() {
    if (!runDirectoryOverride.empty()) return runDirectoryOverride;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), (DWORD)path.size());
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

void SetIniPath() {
    std::wstring path = RunDirectory() + L"\\VelmoBotRun.ini";
    std::lock_guard<std::mutex> lock(configLock);
    iniPath = path;
}

std::wstring IniPath() {
    std::lock_guard<std::mutex> lock(configLock);
    return iniPath;
}

const wchar_t* IniSection() { return L"VelmoBotRun"; }

void LoadConfig() {
    SettingsFields* fields = OpenSettingsFields();
    if (!fields) SetIniPath();
    std::wstring path = IniPath();
    if (!FileExists(path)) {
        SaveConfig();
        return;
    }
    AppConfig c = CurrentConfig();
    c.MiraiPath = ReadValue(path, "MiraiPath", c.MiraiPath);
    c.VelmoPath = ReadValue(path, "VelmoPath", c.VelmoPath);
    c.CloudUrl = ReadValue(path, "CloudUrl", c.CloudUrl);
    c.AutoVelmo = ReadValue(path, "AutoVelmo", c.AutoVelmo ? L"1" : L"0") == L"1";
    SetCurrentConfig(c);
    if (fields) fields->FillFields(c);
}

void SaveConfig() {
    if (SettingsFields* fields = OpenSettingsFields()) SetCurrentConfig(fields->ReadFields());
    AppConfig c = CurrentConfig();
    std::wstring path = IniPath();
    WriteIniValue(path, kSection, "MiraiPath", Utf16ToGbk(c.MiraiPath));
    WriteIniValue(path, kSection, "VelmoPath", Utf16ToGbk(c.VelmoPath));
    WriteIniValue(path, kSection, "CloudUrl", Utf16ToGbk(c.CloudUrl));
    WriteIniValue(path, kSection, "AutoVelmo", c.AutoVelmo ? "1" : "0");
}

void ApplySettings() {
    AppConfig c = CurrentConfig();
    Slot(MiraiService).PathValid = FileExists(c.MiraiPath) ? 1 : 0;
    Slot(VelmoService).PathValid = FileExists(c.VelmoPath) ? 1 : 0;
    CloudSet = c.CloudUrl.empty() ? 0 : 1;
    RefreshControls();
    AppendLog(L"～★　软件设置已更新　★～", LogSuccess);
    // A grey 启动 says nothing by itself: name what is still to be chosen.
    if (!Slot(MiraiService).PathValid) AppendLog(L"～　请在 设置 中选择 Mirai mcl 运行文件　～", LogInfo);
    if (!Slot(VelmoService).PathValid) AppendLog(L"～　请在 设置 中选择 Velmo 运行文件　～", LogInfo);
}

void SetRunDirectoryForTests(const std::wstring& directory) { runDirectoryOverride = directory; }

void ResetConfigState() {
    std::lock_guard<std::mutex> lock(configLock);
    config = AppConfig{};
    iniPath.clear();
    CloudSet = 0;
}
