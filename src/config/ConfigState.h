#pragma once
// The settings' state in this process: the settings in memory, the INI's path, and where the
// settings and the day files are kept. One record, each part under its lock.
#include <mutex>
#include <string>

#include "config/AppConfig.h"

struct DataFolderChoice {
    bool made = false;
    bool settingsAway = false;
    bool logsAway = false;
    std::wstring fallback;
};

struct ConfigState {
    std::mutex settingsLock;  // settings and iniPath
    AppConfig settings;
    std::wstring iniPath;
    std::mutex foldersLock;
    DataFolderChoice folders;
};

ConfigState& TheConfigState();
