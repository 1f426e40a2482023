#include "config/AppConfig.h"

#include <windows.h>

#include <mutex>
#include <optional>

#include "config/ConfigState.h"
#include "config/DataFolders.h"
#include "config/IniFile.h"
#include "config/PathChecks.h"
#include "config/SettingsBinding.h"
#include "ui/UiThread.h"

std::atomic<int32_t> CloudSet{0};

ConfigState& TheConfigState() {
    static ConfigState state;
    return state;
}

namespace {
// Lock order: the file lock, then the config lock (TheConfigState().settingsLock: a load or save
// holds the file lock while it reads or sets the settings in memory); never the other way round.
// One read or write of the file at a time, each with its change to the settings in memory, so the
// start-up worker's load and a save in the settings window cannot cross: what is in memory is
// always what the file said last.
std::mutex fileLock;
SettingsFields* openFields = nullptr;

constexpr const char* kSection = "VelmoBotRun";
// The values are read as into a buffer of 10240 units: at most 10239 of them.
constexpr size_t kMaxValueUnits = 10239;

std::wstring ReadValue(const IniFile& ini, const char* key, const std::wstring& current) {
    return ini.Value(kSection, key, kMaxValueUnits).value_or(current);
}
}  // namespace

AppConfig CurrentConfig() {
    std::lock_guard<std::mutex> lock(TheConfigState().settingsLock);
    return TheConfigState().settings;
}

void SetCurrentConfig(const AppConfig& value) {
    std::lock_guard<std::mutex> lock(TheConfigState().settingsLock);
    TheConfigState().settings = value;
}

void SetOpenSettingsFields(SettingsFields* fields) { openFields = fields; }
// The window's controls belong to the UI thread; elsewhere a load or save is the file's alone.
SettingsFields* OpenSettingsFields() { return IsUiThread() ? openFields : nullptr; }

std::wstring ExecutableFolder() {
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
    std::wstring path = SettingsFolder() + L"\\VelmoBotRun.ini";
    std::lock_guard<std::mutex> lock(TheConfigState().settingsLock);
    TheConfigState().iniPath = path;
}

std::wstring IniPath() {
    std::lock_guard<std::mutex> lock(TheConfigState().settingsLock);
    return TheConfigState().iniPath;
}

std::wstring IniReadPath() {
    const std::wstring path = IniPath();
    if (FileExists(path)) return path;
    // Kept away from the executable and not saved there yet: the INI beside it gives the start.
    const std::wstring besideExecutable = RunDirectory() + L"\\VelmoBotRun.ini";
    return path != besideExecutable && FileExists(besideExecutable) ? besideExecutable : path;
}

void LoadConfig() {
    SettingsFields* fields = OpenSettingsFields();
    if (!fields) SetIniPath();
    std::wstring path = IniReadPath();
    if (!FileExists(path)) {
        SaveConfig();
        return;
    }
    AppConfig c;
    {
        std::lock_guard<std::mutex> file(fileLock);
        // A file that cannot be read leaves every value as it is.
        IniFile ini;
        ini.Load(path);
        c = CurrentConfig();
        for (const RunFileSetting& runFile : RunFileSettings)
            c.*runFile.Path = ReadValue(ini, runFile.IniKey, c.*runFile.Path);
        c.CloudUrl = ReadValue(ini, "CloudUrl", c.CloudUrl);
        c.AutoVelmo = ReadValue(ini, "AutoVelmo", c.AutoVelmo ? L"1" : L"0") == L"1";
        SetCurrentConfig(c);
    }
    if (fields) fields->FillFields(c);
}

bool SaveConfig() {
    std::optional<AppConfig> fromFields;
    if (SettingsFields* fields = OpenSettingsFields()) fromFields = fields->ReadFields();
    const std::wstring path = IniPath();
    std::lock_guard<std::mutex> file(fileLock);
    const AppConfig c = fromFields.value_or(CurrentConfig());
    // The four keys go into the file in one write, and the settings in memory change only with it.
    IniFile ini;
    if (!ini.Load(IniReadPath())) return false;
    for (const RunFileSetting& runFile : RunFileSettings)
        if (!ini.Set(kSection, runFile.IniKey, c.*runFile.Path)) return false;
    if (!ini.Set(kSection, "CloudUrl", c.CloudUrl) || !ini.Set(kSection, "AutoVelmo", c.AutoVelmo ? L"1" : L"0") ||
        !ini.Save(path))
        return false;
    SetCurrentConfig(c);
    return true;
}

bool IniCanStore(std::wstring_view text) {
    IniFile ini;
    ini.Load(IniReadPath());
    return IniCanHold(ini.Encoding(), text);
}
