#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "app/MainWindowIds.h"
#include "base/UniqueHandle.h"
#include "e2e/Harness.h"
#include "support/SavedVariable.h"
#include "support/ServiceTestSupport.h"
#include "log/LogHistory.h"

namespace {

bool IsSettingsLine(const std::wstring& line) {
    static const std::wregex format(L"\\[成功\\] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]  ～★　软件设置已更新　★～");
    return std::regex_match(line, format);
}

}  // namespace

TEST(Startup, FirstStartWritesTheIniTheBannerTheSettingsLineAndWhatToChoose) {
    TestFolder folder(L"first");
    // Where the settings would go if this folder could not be written.
    TempDir local(L"localappdata");
    SavedVariable keep(L"LOCALAPPDATA");
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.Path().c_str());
    ManagerRun run(folder);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog(L"中选择 Velmo 运行文件", 10000));
    // Started from another directory: the INI lies beside the executable all the same.
    EXPECT_EQ(ReadTextFile(folder / L"VelmoBotRun.ini"),
              "[VelmoBotRun]\r\nMiraiPath=\r\nVelmoPath=\r\nCloudUrl=\r\nAutoVelmo=0\r\n");
    std::vector<std::wstring> lines = run.LogLines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], L"～★　欢迎使用 Velmo-Bot 后台服务管理　★～");
    EXPECT_EQ(lines[1], L"　当前版本：2021.12.14.23");
    EXPECT_EQ(lines[2].substr(0, 1), L"　");
    EXPECT_EQ(lines[3].substr(0, 1), L"　");
    EXPECT_EQ(lines[4], L"～★～～～～～～～～～～～～～～～～～～★～");
    EXPECT_EQ(lines[4].size(), 22u);
    EXPECT_TRUE(IsSettingsLine(lines[5])) << std::string(lines[5].begin(), lines[5].end());
    EXPECT_EQ(lines[6].substr(0, 5) + lines[6].substr(15), L"[提示] ～　请在 设置 中选择 Mirai mcl 运行文件　～");
    EXPECT_EQ(lines[7].substr(0, 5) + lines[7].substr(15), L"[提示] ～　请在 设置 中选择 Velmo 运行文件　～");
    // A folder that can be written keeps everything: no line says otherwise, nothing goes elsewhere.
    EXPECT_EQ(GetFileAttributesW((local / L"VelmoBotRun").c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_TRUE(IsWindowVisible(run.Window()));
    for (int id : {IdButtonStart, IdButtonStop, IdButtonCloud, IdButtonMirai, IdButtonVelmo})
        EXPECT_FALSE(run.Enabled(id)) << id;
    EXPECT_TRUE(run.Enabled(IdButtonSettings));
    EXPECT_FALSE(run.Visible(IdButtonCloud));
}

TEST(Startup, CloseHidesTheWindowTheTrayBringsItBackAndExitEndsTheProcess) {
    TestFolder folder(L"close");
    ManagerRun run(folder);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog(L"软件设置已更新", 10000));
    PostMessageW(run.Window(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(run.Window()); }, 5000));
    // The tray's message is handled after the close: a window that answers it was only hidden.
    run.TrayMessage(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(run.Window()) != FALSE; }, 5000));
    EXPECT_TRUE(run.Alive());
    EXPECT_TRUE(IsWindow(run.Window()));

    run.ChooseExitFromTray();
    ASSERT_TRUE(run.WaitForExit(10000));
    // The log's history lies beside the executable, complete once the process is gone.
    SYSTEMTIME today;
    GetLocalTime(&today);
    const std::string history = ReadTextFile(folder / (L"logs\\" + LogHistoryFileName(today)));
    EXPECT_EQ(history.substr(0, 3), "\xEF\xBB\xBF");
    // The banner first, as the window shows it: no label, no time.
    EXPECT_EQ(history.substr(3, history.find("\r\n") - 3), "～★　欢迎使用 Velmo-Bot 后台服务管理　★～") << history;
    EXPECT_NE(history.find("[成功] ～★　软件设置已更新　★～\r\n"), std::string::npos) << history;
}

TEST(Startup, AnExitWithNoServiceEndsTheProcessPromptly) {
    TestFolder folder(L"prompt-exit");
    ManagerRun run(folder);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog(L"软件设置已更新", 10000));
    UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, run.Pid()));
    ASSERT_TRUE(process);
    run.ChooseExitFromTray();
    const ULONGLONG chosen = GetTickCount64();
    ASSERT_EQ(WaitForSingleObject(process.get(), 15000), WAIT_OBJECT_0);
    const ULONGLONG took = GetTickCount64() - chosen;
    std::printf("exit with no service took %llu ms\n", (unsigned long long)took);
    // Nothing has to be stopped: a second is the aim. The bound stays below one stop's grace
    // (6000 ms), which an exit that waited for a service would take; the rest is for a loaded
    // machine.
    EXPECT_LT(took, 5000u);
}

TEST(Startup, ASecondStartHandsOverToTheRunningManager) {
    TestFolder folder(L"second");
    ManagerRun first(folder);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.WaitForLog(L"软件设置已更新", 10000));
    PostMessageW(first.Window(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(first.Window()); }, 5000));

    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring exe = folder / L"VelmoBotRun.exe";
    ASSERT_TRUE(CreateProcessW(exe.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    EXPECT_EQ(WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0) << "the second start ends by itself";
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(first.Window()) != FALSE; }, 5000)) << "and shows the first";
    EXPECT_EQ(folder.Processes(), std::vector<uint32_t>{first.Pid()});

    // Another installation directory is another manager.
    TestFolder other(L"other");
    ManagerRun third(other);
    EXPECT_TRUE(third.Started());
    EXPECT_TRUE(first.Alive());
}

TEST(Startup, AutoStartWithoutRunFilesHidesTheWindowAndLogsTheFailedStart) {
    TestFolder folder(L"auto");
    ManagerRun run(folder, "[VelmoBotRun]\r\nMiraiPath=\r\nVelmoPath=\r\nCloudUrl=\r\nAutoVelmo=1\r\n");
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog(L"软件设置已更新", 10000));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(run.Window()); }, 5000));
    // The start runs whatever the paths hold; the launch fails and the stop sequence follows.
    ASSERT_TRUE(run.WaitForLog(L"～★　后台服务停止完成　★～", 10000));
    EXPECT_EQ(run.CountLog(L"～　Mirai 服务启动失败　～"), 1);
    EXPECT_EQ(run.CountLog(L"～　Mirai 服务进程ID：0　～"), 1);
    // No run file is no file to start.
    EXPECT_EQ(run.CountLog(svctest::ReasonLine(ERROR_FILE_NOT_FOUND, L"").Text), 1);
    EXPECT_EQ(run.CountLog(L"Velmo 服务启动"), 0);
    run.ChooseExitFromTray();
    EXPECT_TRUE(run.WaitForExit(20000));
}
