/*
 * Implements the harness that Harness.h declares: Win32 process helpers, a TestFolder whose
 * destructor ends what runs from it, and ManagerRun, which places the product, starts it and then
 * drives it only from outside through window handles and posted messages. Each ManagerRun enters a
 * static list when it is built and leaves it when destroyed, and LiveManagerRuns returns a copy of
 * that list. Log reads take the log box's current text and split it anew on every call, so counts
 * and waits always see what the window shows.
 */
#include "e2e/Harness.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <thread>

#include "app/MainWindowIds.h"
#include "base/UniqueHandle.h"
#include "support/TrayIconProbe.h"
#include "support/WindowWalk.h"

namespace {
constexpr UINT WM_TRAY = WM_APP + 1;  // the manager's tray callback message
const wchar_t* const kMainTitle = L"Velmo-Bot 后台服务管理";

// Lowers only A to Z and leaves every other character as it is, which is enough for Processes to
// compare paths without regard to case.
std::wstring Lower(std::wstring s) {
    for (auto& c : s)
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    return s;
}

// Returns the first top-level window of pid whose title and class both match exactly, or null if
// none does. A null title or class is not checked, and a title longer than 255 characters never
// matches.
HWND FindTopLevel(uint32_t pid, const wchar_t* title, const wchar_t* cls = nullptr) {
    HWND found = nullptr;
    ForEachTopLevelWindow([&](HWND w) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != pid) return true;
        wchar_t text[256] = L"";
        if (title) {
            GetWindowTextW(w, text, 256);
            if (wcscmp(text, title) != 0) return true;
        }
        if (cls) {
            GetClassNameW(w, text, 256);
            if (wcscmp(text, cls) != 0) return true;
        }
        found = w;
        // Returning false ends the walk at the first match, and returning true goes on to the next
        // window.
        return false;
    });
    return found;
}
}  // namespace

std::wstring ProcessImage(uint32_t pid) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    wchar_t path[MAX_PATH * 2];
    DWORD size = MAX_PATH * 2;
    // On success size holds the number of characters written, without the terminator, so the
    // string takes exactly that length.
    if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return {};
    return std::wstring(path, size);
}

std::wstring BinDirectory() {
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring p(path, n);
    // For example, C:\b\bin\e2e.exe gives C:\b\bin.
    return p.substr(0, p.find_last_of(L'\\'));
}

std::wstring JoinPath(const std::wstring& a, const std::wstring& b) {
    if (a.empty()) return b;
    // Avoids a doubled separator: "C:\t\" joined with "x" gives "C:\t\x".
    return a.back() == L'\\' ? a + b : a + L"\\" + b;
}

bool WriteTextFile(const std::wstring& path, const std::string& bytes) { return WriteFileBytes(path, bytes); }

std::string ReadTextFile(const std::wstring& path) { return ReadFileBytes(path); }

bool CopyBinary(const std::wstring& name, const std::wstring& destination) {
    // FALSE lets the copy overwrite an existing destination, so a run into a used folder gets a
    // fresh copy of the product.
    return CopyFileW(JoinPath(BinDirectory(), name).c_str(), destination.c_str(), FALSE) != FALSE;
}

void KillProcess(uint32_t pid) {
    UniqueHandle p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (p) {
        TerminateProcess(p.get(), 1);
        // Waits up to 5 s for the process to end before returning; the wait needs the SYNCHRONIZE
        // right requested above.
        WaitForSingleObject(p.get(), 5000);
    }
}

bool ProcessAlive(uint32_t pid) {
    UniqueHandle p(OpenProcess(SYNCHRONIZE, FALSE, pid));
    // A pid that cannot be opened, because it has ended or access is refused, counts as not alive.
    return p && WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT;
}

TestFolder::TestFolder(const std::wstring& name) : dir_(name), path_(dir_.Path()) {}

std::vector<uint32_t> TestFolder::Processes() const {
    std::vector<uint32_t> found;
    // The trailing backslash keeps a sibling folder such as "unwritable2" from matching
    // "unwritable".
    std::wstring prefix = Lower(path_ + L"\\");
    UniqueFile snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W e{sizeof e};
    for (BOOL ok = Process32FirstW(snap.get(), &e); ok; ok = Process32NextW(snap.get(), &e)) {
        std::wstring image = Lower(ProcessImage(e.th32ProcessID));
        // Processes whose image path cannot be read are skipped.
        if (!image.empty() && image.compare(0, prefix.size(), prefix) == 0) found.push_back(e.th32ProcessID);
    }
    return found;
}

// Each round takes a fresh snapshot, so a process that appears during an earlier round is still
// ended. The TempDir member is destroyed after this body runs.
TestFolder::~TestFolder() {
    // The folder can only go once nothing runs from it.
    for (int round = 0; round < 3; ++round)
        for (uint32_t pid : Processes()) KillProcess(pid);
}

namespace {
std::vector<const ManagerRun*>& LiveRuns() {
    static std::vector<const ManagerRun*> runs;
    return runs;
}
}  // namespace

std::vector<const ManagerRun*> LiveManagerRuns() { return LiveRuns(); }

ManagerRun::ManagerRun(const TestFolder& folder, const std::string& iniBytes, const std::function<void()>& beforeStart,
                       const wchar_t* product) {
    // Registers itself before anything can fail, so the destructor's erase always finds this
    // object.
    LiveRuns().push_back(this);
    std::wstring exe = folder / L"VelmoBotRun.exe";
    CopyBinary(product, exe);
    if (!iniBytes.empty()) WriteTextFile(folder / L"VelmoBotRun.ini", iniBytes);
    // beforeStart runs after the product and the INI are in place, so it can change that folder
    // before the product starts.
    if (beforeStart) beforeStart();
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    // Started from somewhere else than its folder: it must find its INI all the same.
    if (!CreateProcessW(exe.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, BinDirectory().c_str(), &si, &pi))
        return;
    process_.reset(pi.hProcess);
    UniqueHandle thread(pi.hThread);
    pid_ = pi.dwProcessId;
    // window_ stays null if no window with the exact main title appears within 20 s, and Started
    // then reports false.
    WaitUntil([&] { return (window_ = FindTopLevel(pid_, kMainTitle)) != nullptr; }, 20000);
}

ManagerRun::~ManagerRun() {
    LiveRuns().erase(std::find(LiveRuns().begin(), LiveRuns().end(), this));
    if (pid_ && ProcessAlive(pid_)) KillProcess(pid_);
}

// Without a main window this returns null, and the calls made on a null control give their failure
// values, such as false from Enabled.
HWND ManagerRun::Control(int id) const { return window_ ? GetDlgItem(window_, id) : nullptr; }

std::wstring ManagerRun::Caption(int id) const {
    wchar_t text[512] = L"";
    GetWindowTextW(Control(id), text, 512);
    return text;
}

bool ManagerRun::Enabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }
// Reads only the control's own WS_VISIBLE style, not whether its parents are visible, unlike
// IsWindowVisible.
bool ManagerRun::Visible(int id) const { return (GetWindowLongW(Control(id), GWL_STYLE) & WS_VISIBLE) != 0; }

// Posting returns at once while the manager handles the click later, so callers must wait for its
// effect.
void ManagerRun::Click(int id) const { PostMessageW(Control(id), BM_CLICK, 0, 0); }

std::wstring ManagerRun::LogText() const {
    HWND box = Control(IdLogBox);
    return box ? WindowTextOf(box) : std::wstring();
}

std::vector<std::wstring> ManagerRun::LogLines() const {
    std::vector<std::wstring> lines;
    std::wstring text = LogText();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos) end = text.size();
        // Splits on CR and LF alike and skips empty pieces, so "a\r\nb" gives two lines with none
        // between them.
        if (end > pos) lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

int ManagerRun::CountLog(const std::wstring& text) const {
    int n = 0;
    for (const auto& line : LogLines())
        if (line.find(text) != std::wstring::npos) ++n;
    return n;
}

bool ManagerRun::WaitForLog(const std::wstring& text, int timeoutMs, int count) const {
    return WaitUntil([&] { return CountLog(text) >= count; }, timeoutMs, 100);
}

void ManagerRun::TrayMessage(UINT event) const {
    // As a version-4 shell sends it: the event and the icon's id, the anchor point in wParam.
    POINT pt;
    GetCursorPos(&pt);
    // MAKEWPARAM packs the cursor's x and y; the low word of lParam is the event and the high word
    // the icon id 1.
    PostMessageW(window_, WM_TRAY, MAKEWPARAM(pt.x, pt.y), MAKELPARAM(event, 1));
}

bool ManagerRun::ChooseExitFromTray() const {
    // Under Wine another program taking the foreground cancels an open menu, and a busy machine
    // may be slow to show it: the menu is opened again until the exit has begun, which hides the
    // window and removes the icon first thing.
    const bool iconBefore = TrayIconPresent(window_, kMainTitle);
    const bool shownBefore = IsWindowVisible(window_) != FALSE;
    auto exitBegun = [&] {
        return !Alive() || (iconBefore && !TrayIconPresent(window_, kMainTitle)) || (shownBefore && !IsWindowVisible(window_));
    };
    // At most five attempts, none when the exit has already begun.
    for (int attempt = 0; attempt < 5 && !exitBegun(); ++attempt) {
        TrayMessage(WM_CONTEXTMENU);
        HWND menu = nullptr;
        // "#32768" is the system class of popup menus, so this finds the manager's open menu.
        if (!WaitUntil([&] { return (menu = FindTopLevel(pid_, nullptr, L"#32768")) != nullptr && IsWindowVisible(menu); },
                       10000))
            continue;
        // From no selection, Up selects the last item.
        PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
        // With neither icon nor window to tell a chosen exit by: one try, as a user's.
        if (!iconBefore && !shownBefore) return true;
        if (WaitUntil(exitBegun, 10000)) return true;
    }
    return exitBegun();
}

bool ManagerRun::Alive() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

DWORD ManagerRun::ExitCode() const {
    // Also STILL_ACTIVE when the process never started.
    DWORD code = STILL_ACTIVE;
    if (process_) GetExitCodeProcess(process_.get(), &code);
    return code;
}

bool ManagerRun::WaitForExit(int timeoutMs) const {
    return WaitUntil([&] { return !Alive(); }, timeoutMs, 100);
}

int LogLineSeconds(const std::wstring& line) {
    size_t close = line.find(L"] ");
    // Needs eight characters after "] ": for "[提示] 12:34:56  x" this gives 12*3600+34*60+56 =
    // 45296. Only the colons are checked, not the digits.
    if (close == std::wstring::npos || line.size() < close + 10) return -1;
    const wchar_t* t = line.c_str() + close + 2;
    if (t[2] != L':' || t[5] != L':') return -1;
    auto two = [](const wchar_t* p) { return (p[0] - L'0') * 10 + (p[1] - L'0'); };
    return two(t) * 3600 + two(t + 3) * 60 + two(t + 6);
}
