#pragma once
// Where the settings file and the day files are kept: beside the executable when its folder takes
// new files. A copy unpacked into "Program Files" and started without elevation cannot write
// there (its manifest asks for no elevation, which also rules out file virtualisation), so its
// settings and day files go to %LOCALAPPDATA%\VelmoBotRun, the day files in its "logs" folder.
// Relative run files still belong to the executable's folder.
#include <functional>
#include <optional>
#include <string>

// At start-up, once: whether the executable's folder, and its "logs" folder, take a new file
// (one is made there and removed), and so where each kind of file goes. The fallback folder is
// made when something goes there.
void ChooseDataFolders();
// The folder of VelmoBotRun.ini; the executable's until ChooseDataFolders has found otherwise.
std::wstring SettingsFolder();
// The folder of the day files.
std::wstring LogFolder();
// %LOCALAPPDATA%\VelmoBotRun; empty when the system names no such folder.
std::wstring FallbackFolder();
// The log line that says where the settings and the day files are kept; none when both are
// beside the executable.
std::optional<std::wstring> DataFoldersNotice();
// A new file can be created in folder: one is made there and removed at once.
bool FolderTakesFiles(const std::wstring& folder);
// The probe FolderTakesFiles makes (FolderProbe.cpp, a file of its own so that the in-process
// tests can link other answers in its place).
bool ProbeFolderForFiles(const std::wstring& folder);
