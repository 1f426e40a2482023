#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <optional>

#include "app/ApplySettings.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "config/AppConfig.h"
#include "config/ConfigTestHooks.h"
#include "config/DataFolders.h"
#include "config/IniFile.h"
#include "config/PathChecks.h"
#include "services/ServiceState.h"
#include "services/ServiceTestHooks.h"
#include "support/RunStateReset.h"
#include "support/SavedVariable.h"
#include "support/ServiceTestSupport.h"
#include "support/TempDir.h"

namespace {

class ConfigTest : public testing::Test {
protected:
    void SetUp() override {
        ResetConfigState();
        ResetRunState();
        SetRunDirectoryForTests(dir.Path());
    }
    void TearDown() override {
        SetRunDirectoryForTests(L"");
        ResetConfigState();
    }
    std::wstring Ini() const { return dir / L"VelmoBotRun.ini"; }
    // Both run files there, named in the INI relative to the executable's folder (moreKeys
    // follow), then read and applied with another current directory: the program makes its own
    // folder the current one only at its start. chooseFolders runs before the read.
    void ApplyRelativeRunFiles(const std::string& moreKeys, void (*chooseFolders)() = nullptr) {
        CreateDirectoryW((dir / L"mirai").c_str(), nullptr);
        WriteFileBytes(dir / L"mirai\\mcl.cmd", "@echo off\r\n");
        WriteFileBytes(dir / L"velmo.exe", "MZ");
        ASSERT_TRUE(WriteFileBytes(Ini(), "[VelmoBotRun]\r\nMiraiPath=mirai\\mcl.cmd\r\nVelmoPath=velmo.exe\r\n" + moreKeys));
        if (chooseFolders) chooseFolders();
        wchar_t before[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, before);
        SetCurrentDirectoryW(RunDirectory().c_str());
        LoadConfig();
        ApplySettings();
        SetCurrentDirectoryW(before);
    }
    TempDir dir{L"config"};
};

}  // namespace

TEST_F(ConfigTest, FirstStartWritesTheSectionAndFourKeysInOrder) {
    LoadConfig();
    EXPECT_EQ(ReadFileBytes(Ini()), "[VelmoBotRun]\r\nMiraiPath=\r\nVelmoPath=\r\nCloudUrl=\r\nAutoVelmo=0\r\n");
    ApplySettings();
    EXPECT_EQ(Slot(MiraiService).PathValid, 0);
    EXPECT_EQ(Slot(VelmoService).PathValid, 0);
    EXPECT_EQ(CloudSet, 0);
}

TEST_F(ConfigTest, ApplySettingsNamesEveryRunFileStillToBeChosen) {
    using svctest::LogEntry;
    WriteFileBytes(dir / L"mcl.cmd", "@echo off\r\n");
    WriteFileBytes(dir / L"velmo.exe", "MZ");
    const LogEntry updated{2, L"～★　软件设置已更新　★～"};
    const LogEntry chooseMirai{1, L"～　请在 设置 中选择 Mirai mcl 运行文件　～"};
    const LogEntry chooseVelmo{1, L"～　请在 设置 中选择 Velmo 运行文件　～"};
    // A run file is missing when none is named or the one named is not there.
    const struct {
        const char* name;
        const wchar_t *mirai, *velmo;
        std::vector<LogEntry> lines;
    } cases[] = {
        {"none", L"", L"gone.exe", {updated, chooseMirai, chooseVelmo}},
        {"Mirai only", L"mcl.cmd", L"", {updated, chooseVelmo}},
        {"Velmo only", L"gone.cmd", L"velmo.exe", {updated, chooseMirai}},
        {"both", L"mcl.cmd", L"velmo.exe", {updated}},
    };
    for (const auto& c : cases) {
        svctest::CapturedLog log;
        AppConfig config;
        config.MiraiPath = *c.mirai ? dir / c.mirai : L"";
        config.VelmoPath = *c.velmo ? dir / c.velmo : L"";
        SetCurrentConfig(config);
        ApplySettings();
        EXPECT_EQ(log.Entries(), c.lines) << c.name;
    }
}

TEST_F(ConfigTest, AutoVelmoIsOnOnlyForExactlyOne) {
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"1", true}, {"true", false}, {"2", false}, {"", false}, {" 1 ", true}, {"01", false}};
    for (const auto& c : cases) {
        WriteFileBytes(Ini(), std::string("[VelmoBotRun]\r\nAutoVelmo=") + c.value + "\r\n");
        AppConfig on = CurrentConfig();
        on.AutoVelmo = !c.on;  // the value in memory must not decide
        SetCurrentConfig(on);
        LoadConfig();
        EXPECT_EQ(CurrentConfig().AutoVelmo, c.on) << "value '" << c.value << "'";
    }
}

TEST_F(ConfigTest, AMissingKeyKeepsTheValueInMemoryAndTheFileIsNotCompleted) {
    const std::string file = "[VelmoBotRun]\r\nMiraiPath=a.exe\r\n";
    WriteFileBytes(Ini(), file);
    AppConfig c;
    c.CloudUrl = L"http://kept/";
    c.VelmoPath = L"kept.exe";
    c.AutoVelmo = true;
    SetCurrentConfig(c);
    LoadConfig();
    EXPECT_EQ(CurrentConfig().MiraiPath, L"a.exe");
    EXPECT_EQ(CurrentConfig().VelmoPath, L"kept.exe");
    EXPECT_EQ(CurrentConfig().CloudUrl, L"http://kept/");
    EXPECT_TRUE(CurrentConfig().AutoVelmo);
    EXPECT_EQ(ReadFileBytes(Ini()), file);
}

TEST_F(ConfigTest, AValueIsCutAfter10239Bytes) {
    std::string longValue(12000, 'x');
    WriteFileBytes(Ini(), "[VelmoBotRun]\r\nCloudUrl=" + longValue + "\r\n");
    LoadConfig();
    EXPECT_EQ(CurrentConfig().CloudUrl, std::wstring(10239, L'x'));
}

TEST_F(ConfigTest, ChinesePathsInCodePage936ReadBackAndSaveUnchanged) {
    // 表 (B1 ED) and 乗 (81 5C): the second byte of 乗 is a backslash.
    const std::string file =
        "[VelmoBotRun]\r\nMiraiPath=D:\\\xB1\xED\\\x81\x5C\\mcl.cmd\r\nVelmoPath=\xB1\xED.exe\r\nCloudUrl=\r\nAutoVelmo=0\r\n";
    WriteFileBytes(Ini(), file);
    LoadConfig();
    EXPECT_EQ(CurrentConfig().MiraiPath, L"D:\\\u8868\\\u4E57\\mcl.cmd");
    EXPECT_EQ(CurrentConfig().VelmoPath, L"\u8868.exe");
    SaveConfig();
    EXPECT_EQ(ReadFileBytes(Ini()), file);
    // Nothing here depends on the system's ANSI code page, which under this test is not 936.
    RecordProperty("acp", (int)GetACP());
}

TEST_F(ConfigTest, RelativeRunFilesResolveAgainstTheExecutablesDirectory) {
    ApplyRelativeRunFiles("CloudUrl=x\r\n");
    EXPECT_EQ(Slot(MiraiService).PathValid, 1);
    EXPECT_EQ(Slot(VelmoService).PathValid, 1);
    EXPECT_EQ(CloudSet, 1);  // any text counts as an address being set
}

TEST_F(ConfigTest, IniFileRules) {
    WriteFileBytes(Ini(),
                   "; comment\r\n[Other]\r\nMiraiPath=wrong\r\n[velmobotrun]\r\n  miraipath = \"quoted value\"  \r\n"
                   "CloudUrl=http://a/\r\n\r\n[Later]\r\nx=1\r\n");
    IniFile ini;
    ASSERT_TRUE(ini.Load(Ini()));
    EXPECT_EQ(ini.Value("VelmoBotRun", "MiraiPath", 100), std::optional<std::wstring>(L"quoted value"));
    EXPECT_EQ(ini.Value("VelmoBotRun", "MiraiPath", 3), std::optional<std::wstring>(L"quo"));
    EXPECT_FALSE(ini.Value("VelmoBotRun", "VelmoPath", 100).has_value());
    IniFile missing;
    EXPECT_TRUE(missing.Load(dir / L"missing.ini")) << "a missing file is an empty one";
    EXPECT_FALSE(missing.Value("VelmoBotRun", "MiraiPath", 100).has_value());
    // Writing replaces a key in place and adds a missing one at the end of its section.
    EXPECT_TRUE(ini.Set("VelmoBotRun", "CloudUrl", L""));
    EXPECT_TRUE(ini.Set("VelmoBotRun", "AutoVelmo", L"1"));
    EXPECT_TRUE(ini.Save(Ini()));
    EXPECT_EQ(ReadFileBytes(Ini()),
              "; comment\r\n[Other]\r\nMiraiPath=wrong\r\n[velmobotrun]\r\n  miraipath = \"quoted value\"  \r\n"
              "CloudUrl=\r\nAutoVelmo=1\r\n\r\n[Later]\r\nx=1\r\n");
}

std::string Utf8Bytes(const std::wstring& text) { return "\xEF\xBB\xBF" + Utf16ToUtf8(text); }
std::string Utf8WithoutMarkBytes(const std::wstring& text) { return Utf16ToUtf8(text); }
std::string Utf16Bytes(const std::wstring& text) {
    return "\xFF\xFE" + std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}
std::string Utf16BigEndianBytes(const std::wstring& text) {
    std::string bytes = "\xFE\xFF";
    for (wchar_t c : text) {
        bytes += char(c >> 8);
        bytes += char(c & 0xFF);
    }
    return bytes;
}

// Each encoding read, then saved with new values: the encoding, the other sections and keys
// and the line ends stay; a file without the section gets it at its end.
TEST_F(ConfigTest, EveryEncodingReadsAndSavesInItself) {
    const std::wstring korean = L"\u4E57\\\uD55C.exe";  // 한 has no code-page-936 form
    const struct {
        const char* name;
        std::string before;
        std::wstring mirai, cloud;  // as read
        bool unicode;
        std::wstring newMirai;  // saved with CloudUrl http://新/ and AutoVelmo 1
        std::string after;      // empty: refused, the file unchanged
    } cases[] = {
        {"GbkRefusesWhatItCannotHold", "[A]\r\nk=\xB1\xED\r\n[VelmoBotRun]\r\nMiraiPath=\xB1\xED.exe\r\nCloudUrl=x\r\n",
         L"\u8868.exe", L"x", false, korean, ""},
        {"GbkWithLf", "[A]\nk=\xB1\xED\n[VelmoBotRun]\nMiraiPath=\xB1\xED.exe\nCloudUrl=x\n", L"\u8868.exe", L"x", false,
         L"\u4E57.exe",
         "[A]\nk=\xB1\xED\n[VelmoBotRun]\nMiraiPath=\x81\x5C.exe\nCloudUrl=http://\xD0\xC2/\nVelmoPath=\nAutoVelmo=1\n"},
        {"Utf8", Utf8Bytes(L"[A]\nk=\u8868\n[VelmoBotRun]\nMiraiPath=\uD55C.exe\nCloudUrl=x\n[B]\n"), L"\uD55C.exe", L"x",
         true, korean,
         Utf8Bytes(L"[A]\nk=\u8868\n[VelmoBotRun]\nMiraiPath=\u4E57\\\uD55C.exe\nCloudUrl=http://\u65B0/\n"
                   L"VelmoPath=\nAutoVelmo=1\n[B]\n")},
        {"Utf16", Utf16Bytes(L"[A]\r\nk=\u8868\r\n[VelmoBotRun]\r\nMiraiPath=\uD55C.exe\r\nCloudUrl=x"), L"\uD55C.exe",
         L"x", true, korean,
         Utf16Bytes(L"[A]\r\nk=\u8868\r\n[VelmoBotRun]\r\nMiraiPath=\u4E57\\\uD55C.exe\r\nCloudUrl=http://\u65B0/\r\n"
                    L"VelmoPath=\r\nAutoVelmo=1\r\n")},
        {"Utf16WithoutTheSection", Utf16Bytes(L"[A]\r\nk=\uD55C"), L"", L"", true, korean,
         Utf16Bytes(L"[A]\r\nk=\uD55C\r\n[VelmoBotRun]\r\nMiraiPath=\u4E57\\\uD55C.exe\r\nVelmoPath=\r\n"
                    L"CloudUrl=http://\u65B0/\r\nAutoVelmo=1\r\n")},
        // Notepad's default on Windows 10 and 11: UTF-8 without a byte-order mark.
        {"Utf8WithoutMark",
         Utf8WithoutMarkBytes(L"[A]\r\nk=\u8868\r\n[VelmoBotRun]\r\nMiraiPath=D:\\\u673A\u5668\u4EBA\\mcl.cmd\r\n"
                              L"CloudUrl=x\r\n"),
         L"D:\\\u673A\u5668\u4EBA\\mcl.cmd", L"x", true, korean,
         Utf8WithoutMarkBytes(L"[A]\r\nk=\u8868\r\n[VelmoBotRun]\r\nMiraiPath=\u4E57\\\uD55C.exe\r\n"
                              L"CloudUrl=http://\u65B0/\r\nVelmoPath=\r\nAutoVelmo=1\r\n")},
        // A value that would make the file read back as code page 936 (é is written in two bytes):
        // the mark keeps it UTF-8.
        {"Utf8WithoutMarkTakesTheMarkWhenNeeded",
         Utf8WithoutMarkBytes(L"[VelmoBotRun]\nMiraiPath=\u56FE\u7247\\mcl.cmd\n"), L"\u56FE\u7247\\mcl.cmd", L"",
         true, L"Caf\u00E9\\mcl.cmd",
         Utf8Bytes(L"[VelmoBotRun]\nMiraiPath=Caf\u00E9\\mcl.cmd\nVelmoPath=\nCloudUrl=http://\u65B0/\nAutoVelmo=1\n")},
        // Notepad's "Unicode big endian".
        {"Utf16BigEndian",
         Utf16BigEndianBytes(L"[A]\r\nk=\u8868\r\n[VelmoBotRun]\r\nMiraiPath=\uD55C.exe\r\nCloudUrl=x\r\n[B]\r\n"),
         L"\uD55C.exe", L"x", true, korean,
         Utf16BigEndianBytes(L"[A]\r\nk=\u8868\r\n[VelmoBotRun]\r\nMiraiPath=\u4E57\\\uD55C.exe\r\n"
                             L"CloudUrl=http://\u65B0/\r\nVelmoPath=\r\nAutoVelmo=1\r\n[B]\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetConfigState();
        ASSERT_TRUE(WriteFileBytes(Ini(), c.before));
        LoadConfig();
        EXPECT_EQ(CurrentConfig().MiraiPath, c.mirai);
        EXPECT_EQ(CurrentConfig().CloudUrl, c.cloud);
        EXPECT_EQ(IniCanStore(L"\uD55C"), c.unicode);
        EXPECT_TRUE(IniCanStore(L"\u4E57 http://x/"));
        AppConfig changed;
        changed.MiraiPath = c.newMirai;
        changed.CloudUrl = L"http://\u65B0/";
        changed.AutoVelmo = true;
        SetCurrentConfig(changed);
        const bool saved = !c.after.empty();
        EXPECT_EQ(SaveConfig(), saved);
        EXPECT_EQ(ReadFileBytes(Ini()), saved ? c.after : c.before);
    }
}

// Real code-page-936 paths stay code page 936, also those whose bytes happen to be valid UTF-8:
// short runs of common characters often are (学习 is D1 A7 CF B0, a Cyrillic and a Greek letter).
TEST_F(ConfigTest, CodePage936PathsAreNotTakenForUtf8) {
    const struct {
        const wchar_t *mirai, *velmo;
    } cases[] = {
        {L"D:\\\u5B66\u4E60\\mcl.cmd", L"D:\\\u5B66\u4E60\\velmo.exe"},                       // 学习
        {L"C:\\Users\\\u4E00\\\u56FE\u7247\\mcl.cmd", L"\u76EE\u5F55\\bot\\velmo.py"},          // 一, 图片, 目录
        {L"E:\\\u7CFB\u7EDF\\\u540C\u5B66\\mirai\\mcl.cmd", L"E:\\\u5C0F\\\u7FA4\\v.exe"},   // 系统, 同学, 小, 群
        {L"D:\\bot\\\u6E90\\mcl.cmd", L"\u732B\\\u725B\\\u5343\\velmo.exe"},                   // 源, 猫, 牛, 千
        {L"D:\\\u673A\u5668\u4EBA\\mcl.cmd", L"D:\\\u6D4B\u8BD5\\\u5B66\u4E60\\velmo.exe"},      // 机器人, 测试
    };
    int validUtf8 = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.mirai)));
        ResetConfigState();
        const std::string mirai = Utf16ToGbk(c.mirai), velmo = Utf16ToGbk(c.velmo);
        ASSERT_EQ(GbkToUtf16(mirai), c.mirai);
        const std::string file = "[VelmoBotRun]\r\nMiraiPath=" + mirai + "\r\nVelmoPath=" + velmo + "\r\n";
        validUtf8 += MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, file.data(), (int)file.size(), nullptr, 0) > 0;
        ASSERT_TRUE(WriteFileBytes(Ini(), file));
        IniFile ini;
        ASSERT_TRUE(ini.Load(Ini()));
        EXPECT_EQ(ini.Encoding(), IniEncoding::Gbk);
        LoadConfig();
        EXPECT_EQ(CurrentConfig().MiraiPath, c.mirai);
        EXPECT_EQ(CurrentConfig().VelmoPath, c.velmo);
        AppConfig changed = CurrentConfig();
        changed.CloudUrl = L"http://\u65B0/";
        SetCurrentConfig(changed);
        ASSERT_TRUE(SaveConfig());
        EXPECT_EQ(ReadFileBytes(Ini()), file + "CloudUrl=http://\xD0\xC2/\r\nAutoVelmo=0\r\n");
    }
    EXPECT_EQ(validUtf8, 4) << "the table holds what it means to: files that are valid UTF-8 too";
}

TEST(IniEncodingRule, UnmarkedUtf8IsValidUtf8OfThreeByteCharactersOnly) {
    const struct {
        const char* what;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"Chinese", "MiraiPath=D:\\\xE6\x9C\xBA\xE5\x99\xA8\xE4\xBA\xBA\\mcl.cmd", true},
        {"a full-width bracket and 한", "\xEF\xBC\x88\xED\x95\x9C", true},
        {"ASCII only", "MiraiPath=mcl.cmd", false},
        {"nothing", "", false},
        {"a two-byte character (e acute)", "Caf\xC3\xA9", false},
        {"Chinese with a two-byte character", "\xE6\x9C\xBA\xC2\xB7", false},
        {"a four-byte character", "\xE6\x9C\xBA\xF0\x9F\x98\x80", false},
        {"too long a form", "\xE0\x80\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"cut short", "\xE6\x9C", false},
        {"a continuation byte first", "\x9C\xBA\xE6", false},
        {"code page 936 (机器人)", "\xBB\xFA\xC6\xF7\xC8\xCB", false},
        {"code page 936 that is valid UTF-8 (学习)", "\xD1\xA7\xCF\xB0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsUnmarkedUtf8(c.bytes), c.utf8) << c.what;
}

namespace {

// Another program's handle on the INI, let go after a number of refused attempts (0: never).
UniqueFile heldIni;
int refusedAttempts = 0;
int letGoAfter = 0;

void CountRefusal(int refused) {
    refusedAttempts = refused;
    if (refused == letGoAfter) heldIni.reset();
}

}  // namespace

// An antivirus or a sync client holding the INI for a moment delays the save; one that keeps
// holding it makes the save fail with the old file whole.
TEST_F(ConfigTest, AnIniHeldByAnotherProgramIsSavedOnceItIsLetGo) {
    const std::string before = "[VelmoBotRun]\r\nMiraiPath=old.exe\r\nVelmoPath=\r\nCloudUrl=\r\nAutoVelmo=0\r\n";
    const std::string after = "[VelmoBotRun]\r\nMiraiPath=new.exe\r\nVelmoPath=\r\nCloudUrl=\r\nAutoVelmo=0\r\n";
    const struct {
        const char* name;
        DWORD share;  // what the holder lets others do: nothing, or read but not replace
        int letGoAfter;
        bool saved;
    } cases[] = {
        {"no sharing, for a moment", 0, 2, true},
        {"reading shared, for a moment", FILE_SHARE_READ, 3, true},
        {"no sharing, throughout", 0, 0, false},
        {"reading shared, throughout", FILE_SHARE_READ, 0, false},
    };
    SetIniPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(Ini(), before));
        heldIni.reset(CreateFileW(Ini().c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(heldIni);
        refusedAttempts = 0;
        letGoAfter = c.letGoAfter;
        SetIniHeldRetryHookForTests(CountRefusal);
        AppConfig changed;
        changed.MiraiPath = L"new.exe";
        SetCurrentConfig(changed);
        const bool saved = SaveConfig();
        SetIniHeldRetryHookForTests(nullptr);
        heldIni.reset();
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(ReadFileBytes(Ini()), c.saved ? after : before);
        if (c.saved) {
            EXPECT_EQ(refusedAttempts, c.letGoAfter);
        } else {
            EXPECT_GE(refusedAttempts, 5) << "tried again for about a second";
        }
        for (const wchar_t* left : {L".new", L".old"})
            EXPECT_EQ(GetFileAttributesW((Ini() + left).c_str()), INVALID_FILE_ATTRIBUTES) << "nothing left beside it";
    }
}

namespace {

// A window of the saving thread that notes whether a message sent to it was answered while a
// save was still under way.
std::atomic<bool> saving{false};
std::atomic<bool> answeredWhileSaving{false};
HANDLE firstRefusal = nullptr;

LRESULT CALLBACK NotingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APP) {
        answeredWhileSaving = saving.load();
        return 1;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void SignalFirstRefusal(int refused) {
    if (refused == 1) SetEvent(firstRefusal);
}

}  // namespace

// The save runs on the UI thread: while it tries again, the window keeps answering.
TEST_F(ConfigTest, TheWindowKeepsAnsweringWhileASaveWaitsForAHeldIni) {
    SetIniPath();
    ASSERT_TRUE(WriteFileBytes(Ini(), "[VelmoBotRun]\r\nMiraiPath=old.exe\r\n"));
    UniqueFile held(CreateFileW(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    WNDCLASSW wc{};
    wc.lpfnWndProc = NotingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoIniSaveAnswers";
    RegisterClassW(&wc);
    UniqueWindow window(CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                        wc.hInstance, nullptr));
    ASSERT_TRUE(window);
    UniqueHandle refusal(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    firstRefusal = refusal.get();
    answeredWhileSaving = false;
    std::atomic<bool> answered{false};
    std::thread asker([&] {
        if (WaitForSingleObject(refusal.get(), 20000) != WAIT_OBJECT_0) return;
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutW(window.get(), WM_APP, 0, 0, SMTO_NORMAL, 20000, &result) != 0;
    });
    SetIniHeldRetryHookForTests(SignalFirstRefusal);
    AppConfig changed;
    changed.MiraiPath = L"new.exe";
    SetCurrentConfig(changed);
    saving = true;
    const bool saved = SaveConfig();
    saving = false;
    SetIniHeldRetryHookForTests(nullptr);
    // Once the save is over the test's own wait answers the message, if nothing did before.
    WaitUntil([&] { return answered.load(); }, 20000);
    asker.join();
    EXPECT_FALSE(saved) << "held throughout";
    EXPECT_TRUE(answered);
    EXPECT_TRUE(answeredWhileSaving) << "the message waited for the save's end";
}

TEST_F(ConfigTest, ASaveKeepsTheAttributesOfTheIni) {
    const DWORD kept[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED};
    SetIniPath();
    for (DWORD attributes : kept) {
        SCOPED_TRACE(attributes);
        SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(WriteFileBytes(Ini(), "[VelmoBotRun]\r\nMiraiPath=old.exe\r\n"));
        ASSERT_TRUE(SetFileAttributesW(Ini().c_str(), attributes));
        const DWORD set = GetFileAttributesW(Ini().c_str()) & attributes;
        if (set != attributes) continue;  // not kept by this file system to begin with
        AppConfig changed;
        changed.MiraiPath = L"new" + std::to_wstring(attributes) + L".exe";
        SetCurrentConfig(changed);
        ASSERT_TRUE(SaveConfig());
        EXPECT_NE(ReadFileBytes(Ini()).find("MiraiPath=new"), std::string::npos);
        EXPECT_EQ(GetFileAttributesW(Ini().c_str()) & attributes, attributes);
    }
    SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_NORMAL);
}

namespace {

std::wstring DaclText(const std::wstring& path) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &sd) != ERROR_SUCCESS)
        return L"";
    LPWSTR text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
    std::wstring out = text ? text : L"";
    LocalFree(text);
    LocalFree(sd);
    return out;
}

// The file's named data stream "note" as the system lists it (a name with a colon is no stream
// where the system has none).
bool HasNoteStream(const std::wstring& path) {
    WIN32_FIND_STREAM_DATA found{};
    UniqueFind search(FindFirstStreamW(path.c_str(), FindStreamInfoStandard, &found, 0));
    if (!search) return false;
    do {
        if (wcscmp(found.cStreamName, L":note:$DATA") == 0) return true;
    } while (FindNextStreamW(search.get(), &found));
    return false;
}

}  // namespace

// What the replace keeps beyond the attributes: the file's own access rules and its named streams.
TEST_F(ConfigTest, ASaveKeepsTheAclAndTheStreamsOfTheIni) {
    ASSERT_TRUE(WriteFileBytes(Ini(), "[VelmoBotRun]\r\nMiraiPath=old.exe\r\n"));
    PSECURITY_DESCRIPTOR wanted = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)(A;;FR;;;BU)", SDDL_REVISION_1,
                                                                     &wanted, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted);
    const DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(Ini().c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
    LocalFree(wanted);
    const std::wstring before = DaclText(Ini());
    const bool aclKept = set == ERROR_SUCCESS && before.find(L";;;BU)") != std::wstring::npos;
    const bool streams = WriteFileBytes(Ini() + L":note", "kept") && HasNoteStream(Ini());
    // Wine keeps no ACL of its own on a file (it maps one onto the Unix mode) and has no named streams.
    if (!aclKept && !streams) GTEST_SKIP() << "this system keeps neither a file's ACL as set nor named streams";
    SetIniPath();
    AppConfig changed;
    changed.MiraiPath = L"new.exe";
    SetCurrentConfig(changed);
    ASSERT_TRUE(SaveConfig());
    EXPECT_NE(ReadFileBytes(Ini()).find("MiraiPath=new.exe"), std::string::npos);
    if (aclKept) {
        EXPECT_EQ(DaclText(Ini()), before);
    }
    if (streams) {
        EXPECT_TRUE(HasNoteStream(Ini()));
        EXPECT_EQ(ReadFileBytes(Ini() + L":note"), "kept");
    }
}

namespace {

bool IsUnder(const std::wstring& path, const std::wstring& folder) {
    return CompareStringOrdinal(path.c_str(), (int)std::min(path.size(), folder.size()), folder.c_str(),
                                (int)folder.size(), TRUE) == CSTR_EQUAL &&
           (path.size() == folder.size() || path[folder.size()] == L'\\');
}

// The executable's folder cannot be written, as "Program Files" for a program run without
// elevation. Running as root under Wine nothing real refuses a write (ACLs and the read-only
// attribute of a folder are not enforced), so a stand-in says so for that folder and all in it.
class UnwritableFolderTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        SetEnvironmentVariableW(L"LOCALAPPDATA", local.Path().c_str());
        SetFolderWritableForTests([this](const std::wstring& folder) { return !IsUnder(folder, dir.Path()); });
    }
    void TearDown() override {
        SetFolderWritableForTests(nullptr);
        ConfigTest::TearDown();
    }
    std::wstring Fallback() const { return local / L"VelmoBotRun"; }
    std::wstring FallbackIni() const { return Fallback() + L"\\VelmoBotRun.ini"; }

    SavedVariable keepLocalAppData{L"LOCALAPPDATA"};
    TempDir local{L"localappdata"};
};

}  // namespace

TEST_F(UnwritableFolderTest, TheFirstSaveGoesToTheFallbackAndIsReadBackAtTheNextStart) {
    // An INI beside the executable, from a time the folder could still be written.
    const std::string besideExe =
        "[Other]\r\nx=1\r\n[VelmoBotRun]\r\nMiraiPath=a.exe\r\nVelmoPath=\r\nCloudUrl=\r\nAutoVelmo=1\r\n";
    ASSERT_TRUE(WriteFileBytes(Ini(), besideExe));
    ChooseDataFolders();
    EXPECT_EQ(SettingsFolder(), Fallback());
    EXPECT_EQ(LogFolder(), Fallback() + L"\\logs");
    EXPECT_TRUE(IsDirectory(Fallback())) << "made when needed";

    // Its values are where the settings start; reading writes nothing.
    LoadConfig();
    EXPECT_EQ(CurrentConfig().MiraiPath, L"a.exe");
    EXPECT_TRUE(CurrentConfig().AutoVelmo);
    EXPECT_FALSE(FileExists(FallbackIni()));

    AppConfig changed = CurrentConfig();
    changed.MiraiPath = L"b.exe";
    SetCurrentConfig(changed);
    ASSERT_TRUE(SaveConfig());
    EXPECT_EQ(ReadFileBytes(FallbackIni()),
              "[Other]\r\nx=1\r\n[VelmoBotRun]\r\nMiraiPath=b.exe\r\nVelmoPath=\r\nCloudUrl=\r\nAutoVelmo=1\r\n");
    EXPECT_EQ(ReadFileBytes(Ini()), besideExe) << "the INI beside the executable is left alone";

    // The next start reads the user's last save, not the INI beside the executable.
    ResetConfigState();
    ChooseDataFolders();
    LoadConfig();
    EXPECT_EQ(CurrentConfig().MiraiPath, L"b.exe");
    EXPECT_TRUE(CurrentConfig().AutoVelmo);
}

TEST_F(UnwritableFolderTest, AFirstStartWithNoIniAnywhereWritesTheFallback) {
    ChooseDataFolders();
    LoadConfig();
    EXPECT_EQ(ReadFileBytes(FallbackIni()), "[VelmoBotRun]\r\nMiraiPath=\r\nVelmoPath=\r\nCloudUrl=\r\nAutoVelmo=0\r\n");
    EXPECT_FALSE(FileExists(Ini()));
}

TEST_F(UnwritableFolderTest, RelativeRunFilesStillBelongToTheExecutablesFolder) {
    ApplyRelativeRunFiles("", ChooseDataFolders);
    EXPECT_EQ(Slot(MiraiService).PathValid, 1);
    EXPECT_EQ(Slot(VelmoService).PathValid, 1);
}

// Each kind of file goes where it can be written, and one line says so.
TEST_F(UnwritableFolderTest, TheNoticeSaysWhereTheSettingsAndTheLogsAreKept) {
    const std::wstring logs = dir / L"logs";
    const struct {
        const char* name;
        bool folderWritable, logsWritable;
        bool settingsAway, logsAway;
        std::wstring notice;  // empty: none
    } cases[] = {
        {"neither", false, false, true, true, L"～　无法写入程序所在的文件夹，设置和日志保存在 " + Fallback() + L"　～"},
        {"the folder only", false, true, true, false, L"～　无法写入程序所在的文件夹，设置保存在 " + Fallback() + L"　～"},
        {"its logs only", true, false, false, true,
         L"～　无法写入程序所在文件夹的 logs，日志保存在 " + Fallback() + L"\\logs　～"},
        {"both writable", true, true, false, false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetFolderWritableForTests([&](const std::wstring& folder) {
            if (IsUnder(folder, logs)) return c.logsWritable;
            if (IsUnder(folder, dir.Path())) return c.folderWritable;
            return true;
        });
        ChooseDataFolders();
        EXPECT_EQ(SettingsFolder(), c.settingsAway ? Fallback() : dir.Path());
        EXPECT_EQ(LogFolder(), (c.logsAway ? Fallback() : dir.Path()) + L"\\logs");
        EXPECT_EQ(DataFoldersNotice().value_or(L""), c.notice);
    }
}

// The real test of a folder, where nothing stands in for it.
TEST_F(ConfigTest, AWritableExecutableFolderKeepsEverythingBesideItAndSaysNothing) {
    SavedVariable keep(L"LOCALAPPDATA");
    TempDir local(L"localappdata");
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.Path().c_str());
    EXPECT_TRUE(FolderTakesFiles(dir.Path()));
    EXPECT_FALSE(FolderTakesFiles(dir / L"missing"));
    ChooseDataFolders();
    EXPECT_EQ(SettingsFolder(), dir.Path());
    EXPECT_EQ(LogFolder(), dir / L"logs");
    EXPECT_FALSE(DataFoldersNotice().has_value());
    EXPECT_FALSE(IsDirectory(local / L"VelmoBotRun")) << "no fallback folder is made";
    LoadConfig();
    EXPECT_TRUE(FileExists(Ini()));
    // Nothing of the test of the folder is left in it.
    WIN32_FIND_DATAW found;
    UniqueFind probe(FindFirstFileW((dir / L"*.tmp").c_str(), &found));
    EXPECT_FALSE(probe);
}

TEST(PathChecks, FileExistsAndIsDirectory) {
    TempDir dir(L"paths");
    WriteFileBytes(dir / L"run.cmd", "x");
    const struct {
        std::wstring path;
        bool file, directory;
    } cases[] = {
        {dir / L"run.cmd", true, false},
        {dir.Path(), false, true},
        {dir.Path() + L"\\", false, true},
        {dir / L"run.cmd\\", false, false},
        {L"", false, false},
        {dir / L"missing.cmd", false, false},
        {dir / L"*.cmd", false, false},  // a pattern is no file even when something matches it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.file) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(IsDirectory(c.path), c.directory) << std::string(c.path.begin(), c.path.end());
    }
}

TEST(PathChecks, TrimBlanksAndLowerCase) {
    EXPECT_EQ(TrimBlanks(L"  a b  "), L"a b");
    EXPECT_EQ(TrimBlanks(L"   "), L"");
    EXPECT_EQ(TrimBlanks(L"\ta\t"), L"\ta\t");  // only spaces are blanks here
    EXPECT_EQ(WithoutCrOrLf(L"\r\na\rb\nc\n\r\r\n d \n"), L"abc d ");
    EXPECT_EQ(LowerCase(L"HTTPS://Ä表"), L"https://Ä表");
}
