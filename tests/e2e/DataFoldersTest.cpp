// The real executable in a folder its user cannot write, as a copy in "Program Files" started
// without elevation: the settings and the day files go to %LOCALAPPDATA%\VelmoBotRun.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <memory>
#include <vector>

#include "app/SettingsWindowIds.h"
#include "e2e/ManagedServices.h"
#include "log/LogHistory.h"
#include "support/SavedVariable.h"
#include "support/WindowWalk.h"

using namespace e2esvc;

namespace {

// Denies the current user the creation of files and folders in a folder, until destroyed.
class DenyWrites {
public:
    explicit DenyWrites(const std::wstring& folder) : folder_(folder) {
        PACL before = nullptr;
        if (GetNamedSecurityInfoW(folder_.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &before,
                                  nullptr, &saved_) != ERROR_SUCCESS)
            return;
        before_ = before;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size);
        const BOOL got = GetTokenInformation(token, TokenUser, user_.data(), size, &size);
        CloseHandle(token);
        if (!got) return;
        EXPLICIT_ACCESS_W deny{};
        deny.grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
        deny.grfAccessMode = DENY_ACCESS;
        deny.grfInheritance = NO_INHERITANCE;
        deny.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        deny.Trustee.TrusteeType = TRUSTEE_IS_USER;
        deny.Trustee.ptstrName = static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid);
        PACL denied = nullptr;
        if (SetEntriesInAclW(1, &deny, before_, &denied) != ERROR_SUCCESS) return;
        applied_ = SetNamedSecurityInfoW(const_cast<wchar_t*>(folder_.c_str()), SE_FILE_OBJECT,
                                         DACL_SECURITY_INFORMATION, nullptr, nullptr, denied, nullptr) == ERROR_SUCCESS;
        LocalFree(denied);
    }
    ~DenyWrites() {
        if (applied_)
            SetNamedSecurityInfoW(const_cast<wchar_t*>(folder_.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, before_, nullptr);
        LocalFree(saved_);
    }
    DenyWrites(const DenyWrites&) = delete;
    DenyWrites& operator=(const DenyWrites&) = delete;

    // The system refuses a new file there now.
    bool Enforced() const {
        if (!applied_) return false;
        const std::wstring probe = folder_ + L"\\probe.tmp";
        HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED;
        CloseHandle(file);
        DeleteFileW(probe.c_str());
        return false;
    }

private:
    std::wstring folder_;
    PSECURITY_DESCRIPTOR saved_ = nullptr;
    PACL before_ = nullptr;
    std::vector<BYTE> user_;
    bool applied_ = false;
};

// The settings window of the manager with process id pid, once it shows.
HWND SettingsWindowOf(uint32_t pid) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            ForEachTopLevelWindow([&](HWND w) {
                DWORD owner = 0;
                GetWindowThreadProcessId(w, &owner);
                if (owner == pid && IsWindowVisible(w) && GetDlgItem(w, IdEditMirai)) found = w;
                return found == nullptr;
            });
            return found != nullptr;
        },
        10000);
    return found;
}

void SetText(HWND control, const std::wstring& text) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                        &result);
}

}  // namespace

TEST(DataFolders, AnExecutableFolderTheUserCannotWriteKeepsSettingsAndLogsInLocalAppData) {
    TestFolder folder(L"unwritable");
    TempDir local(L"localappdata");
    SavedVariable keep(L"LOCALAPPDATA");
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.Path().c_str());
    const std::wstring fallback = local / L"VelmoBotRun";
    const std::wstring mirai = Place(folder, L"svc_console.exe", L"mirai\\Mirai.exe");
    const std::wstring velmo = Place(folder, L"svc_console.exe", L"velmo\\Velmo.exe");
    // From a time the folder could still be written: no run files chosen yet.
    const std::string besideExe = Ini(L"", L"", false);
    std::unique_ptr<DenyWrites> deny;
    bool enforced = false;
    auto run = std::make_unique<ManagerRun>(folder, besideExe, [&] {
        deny = std::make_unique<DenyWrites>(folder.Path());
        enforced = deny->Enforced();
    });
    // Wine keeps no ACL of its own on a folder (it maps one onto the Unix mode, which root
    // passes); only a system that refuses the write shows anything here.
    if (!enforced) GTEST_SKIP() << "this system lets the user write the folder whatever its ACL";
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(run->WaitForLog(L"中选择 Velmo 运行文件", 10000));
    const std::wstring notice = L"～　无法写入程序所在的文件夹，设置和日志保存在 " + fallback + L"　～";
    std::vector<std::wstring> lines = run->LogLines();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[5].substr(0, 5) + lines[5].substr(15), L"[提示] " + notice) << "right after the banner";
    EXPECT_EQ(run->CountLog(notice), 1);

    // Saved from the settings window: into the fallback, the INI beside the executable untouched.
    run->Click(IdButtonSettings);
    HWND settings = SettingsWindowOf(run->Pid());
    ASSERT_TRUE(settings);
    SetText(GetDlgItem(settings, IdEditMirai), mirai);
    SetText(GetDlgItem(settings, IdEditVelmo), velmo);
    PostMessageW(GetDlgItem(settings, IdButtonSave), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(settings); }, 10000)) << "the save succeeded and closed the window";
    EXPECT_NE(ReadTextFile(fallback + L"\\VelmoBotRun.ini").find("MiraiPath=" + Utf16ToGbk(mirai) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(ReadTextFile(folder / L"VelmoBotRun.ini"), besideExe);
    run->ChooseExitFromTray();
    ASSERT_TRUE(run->WaitForExit(15000));
    SYSTEMTIME today;
    GetLocalTime(&today);
    EXPECT_NE(ReadTextFile(fallback + L"\\logs\\" + LogHistoryFileName(today)).find(Utf16ToUtf8(notice)),
              std::string::npos);
    EXPECT_EQ(GetFileAttributesW((folder / L"logs").c_str()), INVALID_FILE_ATTRIBUTES);

    // The next start reads the last save: both run files are there, nothing is asked for.
    run = std::make_unique<ManagerRun>(folder);
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(run->WaitForLog(SettingsApplied, 10000));
    ASSERT_TRUE(WaitUntil([&] { return run->Enabled(IdButtonStart); }, 5000));
    EXPECT_EQ(run->CountLog(L"中选择"), 0);
    EXPECT_EQ(run->CountLog(notice), 1);
    run->ChooseExitFromTray();
    EXPECT_TRUE(run->WaitForExit(15000));
}
