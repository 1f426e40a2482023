#include <gtest/gtest.h>
#include <windows.h>

#include "base/Text.h"
#include "config/AppConfig.h"
#include "config/IniFile.h"
#include "config/PathChecks.h"
#include "services/ServiceState.h"
#include "support/ServiceTestSupport.h"
#include "support/TempDir.h"

namespace {

class ConfigTest : public testing::Test {
protected:
    void SetUp() override {
        ResetConfigState();
        ResetServiceState();
        SetRunDirectoryForTests(dir.Path());
    }
    void TearDown() override {
        SetRunDirectoryForTests(L"");
        ResetConfigState();
    }
    std::wstring Ini() const { return dir / L"VelmoBotRun.ini"; }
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
    CreateDirectoryW((dir / L"mirai").c_str(), nullptr);
    WriteFileBytes(dir / L"mirai\\mcl.cmd", "@echo off\r\n");
    WriteFileBytes(dir / L"velmo.exe", "MZ");
    WriteFileBytes(Ini(), "[VelmoBotRun]\r\nMiraiPath=mirai\\mcl.cmd\r\nVelmoPath=velmo.exe\r\nCloudUrl=x\r\n");
    // The program makes its directory the current one at start; start from elsewhere first.
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    SetCurrentDirectoryW(RunDirectory().c_str());
    LoadConfig();
    ApplySettings();
    SetCurrentDirectoryW(before);
    EXPECT_EQ(Slot(MiraiService).PathValid, 1);
    EXPECT_EQ(Slot(VelmoService).PathValid, 1);
    EXPECT_EQ(CloudSet, 1);  // any text counts as an address being set
}

TEST_F(ConfigTest, IniFileRules) {
    WriteFileBytes(Ini(),
                   "; comment\r\n[Other]\r\nMiraiPath=wrong\r\n[velmobotrun]\r\n  miraipath = \"quoted value\"  \r\n"
                   "CloudUrl=http://a/\r\n\r\n[Later]\r\nx=1\r\n");
    std::string v;
    EXPECT_TRUE(ReadIniValue(Ini(), "VelmoBotRun", "MiraiPath", v));
    EXPECT_EQ(v, "quoted value");
    EXPECT_FALSE(ReadIniValue(Ini(), "VelmoBotRun", "VelmoPath", v));
    EXPECT_FALSE(ReadIniValue(dir / L"missing.ini", "VelmoBotRun", "MiraiPath", v));
    // Writing replaces a key in place and adds a missing one at the end of its section.
    EXPECT_TRUE(WriteIniValue(Ini(), "VelmoBotRun", "CloudUrl", ""));
    EXPECT_TRUE(WriteIniValue(Ini(), "VelmoBotRun", "AutoVelmo", "1"));
    EXPECT_EQ(ReadFileBytes(Ini()),
              "; comment\r\n[Other]\r\nMiraiPath=wrong\r\n[velmobotrun]\r\n  miraipath = \"quoted value\"  \r\n"
              "CloudUrl=\r\nAutoVelmo=1\r\n\r\n[Later]\r\nx=1\r\n");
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
    EXPECT_EQ(LowerCase(L"HTTPS://Ä表"), L"https://Ä表");
}
