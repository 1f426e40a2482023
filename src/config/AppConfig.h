#pragma once
// The four settings, their file "VelmoBotRun.ini" (beside the executable, or where DataFolders.h
// says), and the flags derived from them.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

struct AppConfig {
    std::wstring MiraiPath;
    std::wstring VelmoPath;
    std::wstring CloudUrl;
    bool AutoVelmo = false;
};

// A run file among the settings: its INI key and its field. The file holds them in this order,
// before the other keys.
struct RunFileSetting {
    const char* IniKey;
    std::wstring AppConfig::*Path;
};
inline constexpr RunFileSetting RunFileSettings[] = {
    {"MiraiPath", &AppConfig::MiraiPath},
    {"VelmoPath", &AppConfig::VelmoPath},
};

// A copy of the settings in memory; safe from any thread.
AppConfig CurrentConfig();
void SetCurrentConfig(const AppConfig& config);

// CurrentConfig().CloudUrl is not empty.
extern std::atomic<int32_t> CloudSet;

// The executable's directory, without a trailing backslash.
std::wstring RunDirectory();
// The executable's folder, which RunDirectory gives (RunDirectory.cpp, a file of its own so that
// the in-process tests can link another folder in its place).
std::wstring ExecutableFolder();
void SetIniPath();
// The file the settings are saved to.
std::wstring IniPath();
// The file they are read from: IniPath, or, while the settings are kept away from the executable
// and nothing has been saved there yet, the INI beside the executable.
std::wstring IniReadPath();

// Reads the file into the settings in memory (a missing file is written from them); on the UI
// thread with the settings window open, fills its fields too. Any thread.
void LoadConfig();
// Takes the settings window's fields when it is open (UI thread), then writes the settings; false,
// with the file and the settings in memory unchanged, when the file could not be written.
bool SaveConfig();
// The INI file, in its present encoding, can hold text exactly (code page 936 cannot hold every
// character).
bool IniCanStore(std::wstring_view text);
