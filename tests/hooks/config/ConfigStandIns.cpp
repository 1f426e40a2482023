// Links in place of src/config/RunDirectory.cpp, FolderProbe.cpp and IniRetryPause.cpp.
#include <utility>

#include "config/AppConfig.h"
#include "config/ConfigState.h"
#include "config/ConfigTestHooks.h"
#include "config/DataFolders.h"
#include "config/IniRetryPause.h"
#include "timing/PumpingWait.h"

namespace {
std::wstring runDirectory;
std::function<bool(const std::wstring&)> folderWritable;
void (*heldRetryHook)(int refusedAttempts) = nullptr;
}  // namespace

void SetRunDirectoryForTests(const std::wstring& directory) { runDirectory = directory; }
void SetFolderWritableForTests(std::function<bool(const std::wstring& folder)> check) { folderWritable = std::move(check); }
void SetIniHeldRetryHookForTests(void (*hook)(int refusedAttempts)) { heldRetryHook = hook; }

// An empty override, as at start-up, falls back to the executable's own folder.
std::wstring RunDirectory() { return runDirectory.empty() ? ExecutableFolder() : runDirectory; }

bool FolderTakesFiles(const std::wstring& folder) {
    return folderWritable ? folderWritable(folder) : ProbeFolderForFiles(folder);
}

void PauseBeforeIniRetry(int refusedAttempts, int32_t pauseMs) {
    // The hook runs before the pause, so a test sees each refused attempt while the next one is
    // still held off.
    if (heldRetryHook) heldRetryHook(refusedAttempts);
    PumpingWait(pauseMs);
}

void ResetConfigState() {
    // The settings and INI path are cleared together under settingsLock, CloudSet is zeroed
    // outside any lock, then the folders under their own lock.
    ConfigState& state = TheConfigState();
    {
        std::lock_guard<std::mutex> lock(state.settingsLock);
        state.settings = AppConfig{};
        state.iniPath.clear();
    }
    CloudSet = 0;
    std::lock_guard<std::mutex> lock(state.foldersLock);
    state.folders = DataFolderChoice{};
}
