#pragma once
// Drives the real VelmoBotRun.exe from outside: a fresh folder with an INI and fixtures, the
// window and its controls found by id, the log read as text, the tray driven by its messages.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/UniqueHandle.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

// The directory of the test executables (build/bin): the product and the fixtures.
std::wstring BinDirectory();
std::wstring JoinPath(const std::wstring& a, const std::wstring& b);
bool WriteTextFile(const std::wstring& path, const std::string& bytes);
std::string ReadTextFile(const std::wstring& path);
bool CopyBinary(const std::wstring& name, const std::wstring& destination);

// A fresh folder under %TEMP%; on destruction every process started from it is ended and the
// folder removed.
class TestFolder {
public:
    explicit TestFolder(const std::wstring& name);
    ~TestFolder();
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& relative) const { return JoinPath(path_, relative); }
    // Ids of the live processes whose image lies in this folder.
    std::vector<uint32_t> Processes() const;

private:
    TempDir dir_;
    std::wstring path_;
};

// The full path of a process's executable; empty when it cannot be read.
std::wstring ProcessImage(uint32_t pid);
void KillProcess(uint32_t pid);
bool ProcessAlive(uint32_t pid);

struct LogLine {
    std::wstring text;  // the whole line, label and time included
};

// The product as built, and a test build of it that meets what Windows does where Wine does
// otherwise (tests/seams): it loses its console control handlers at every attach and detach, and
// records its shutdown block reasons in "shutdown-block.events" beside itself.
inline const wchar_t* const RealProduct = L"VelmoBotRun.exe";
inline const wchar_t* const ProductAsOnWindows = L"VelmoBotRunSeamed.exe";

class ManagerRun {
public:
    // Copies the product (the real one unless another build is named) into folder as
    // VelmoBotRun.exe, writing the INI first when iniBytes is not empty, runs beforeStart when
    // given, and starts it.
    ManagerRun(const TestFolder& folder, const std::string& iniBytes = {},
               const std::function<void()>& beforeStart = nullptr, const wchar_t* product = RealProduct);
    ~ManagerRun();
    ManagerRun(const ManagerRun&) = delete;
    ManagerRun& operator=(const ManagerRun&) = delete;

    bool Started() const { return window_ != nullptr; }
    uint32_t Pid() const { return pid_; }
    HWND Window() const { return window_; }
    HWND Control(int id) const;
    std::wstring Caption(int id) const;
    bool Enabled(int id) const;
    bool Visible(int id) const;
    // Posts a click to a button, as a user's click would arrive.
    void Click(int id) const;

    std::wstring LogText() const;
    std::vector<std::wstring> LogLines() const;
    // Waits until a log line containing text appears (count-th occurrence, 1-based).
    bool WaitForLog(const std::wstring& text, int timeoutMs, int count = 1) const;
    int CountLog(const std::wstring& text) const;

    // The tray icon as the shell reports it: a message to the window (WM_LBUTTONDBLCLK,
    // NIN_KEYSELECT, WM_CONTEXTMENU, ...).
    void TrayMessage(UINT event) const;
    // Opens the tray menu and chooses its last item ("退出后台管理"), again should a busy machine
    // lose the menu; returns once the exit has begun (the icon removed or the window hidden), and
    // false if it never did.
    bool ChooseExitFromTray() const;
    // Waits for the manager process to end.
    bool WaitForExit(int timeoutMs) const;
    bool Alive() const;
    // The manager's exit code; STILL_ACTIVE while it runs.
    DWORD ExitCode() const;

private:
    uint32_t pid_ = 0;
    UniqueHandle process_;
    HWND window_ = nullptr;
};

// The managers started here that still have their ManagerRun, oldest first.
std::vector<const ManagerRun*> LiveManagerRuns();

// Seconds since midnight of a log line's "HH:MM:SS" stamp, -1 when it has none.
int LogLineSeconds(const std::wstring& line);
