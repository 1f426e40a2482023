#include <gtest/gtest.h>

#include <windows.h>

#include "config/AppConfig.h"
#include "services/ServiceState.h"
#include "services/ServiceTimings.h"
#include "services/Services.h"
#include "services/Watchdog.h"
#include "support/ServiceTestSupport.h"
#include "timing/PeriodicTimer.h"

using namespace svctest;

namespace {

class Watchdog : public testing::Test {
protected:
    void SetUp() override {
        ResetServiceState();
        SetServiceTimings({900, 1000, 10, 1000, 3000});
        CreateSequenceLocks();
        AppConfig config;
        config.MiraiPath = folder_.Add(L"svc_console.exe", L"Mirai.exe");
        config.VelmoPath = folder_.Add(L"svc_console.exe", L"Velmo.exe");
        SetCurrentConfig(config);
    }
    void TearDown() override {
        ServicesRunning = 0;
        WatchdogTimer().Stop();
        folder_.EndProcesses();
        ResetServiceState();
        SetServiceTimings({});
    }

    FixtureFolder folder_;
    CapturedLog log_;
};

}  // namespace

TEST_F(Watchdog, ADeadServiceIsRestartedWhileTheServicesAreMeantToRun) {
    StartServices();
    ASSERT_EQ(ServicesRunning.load(), 1);
    const size_t before = log_.Entries().size();
    const uint32_t old = Slot(MiraiService).ProcessId;
    Slot(MiraiService).RestartCount = 4;
    {
        UniqueHandle p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, old));
        ASSERT_TRUE(p);
        TerminateProcess(p.get(), 1);
        WaitForSingleObject(p.get(), 2000);
    }
    ASSERT_TRUE(WaitUntil([&] { return log_.Entries().size() >= before + 3; }, 3000 + 900 + 2000));
    auto entries = log_.Entries();
    const uint32_t renewed = Slot(MiraiService).ProcessId;
    EXPECT_NE(renewed, old);
    EXPECT_TRUE(IsProcessAlive(renewed));
    std::vector<LogEntry> expected = {{3, L"！　Mirai 服务意外停止...重启服务"},
                                      {2, L"～　Mirai 服务启动完毕　～"},
                                      {3, L"～　Mirai 服务进程ID：" + std::to_wstring(renewed) + L"　～"}};
    EXPECT_EQ(std::vector<LogEntry>(entries.begin() + before, entries.end()), expected);
    // The count is settled right after the launch's lines.
    EXPECT_TRUE(WaitUntil([] { return Slot(MiraiService).RestartCount.load() == 0; }, 1000))
        << "a restart that lives resets the count, now " << Slot(MiraiService).RestartCount.load();
}

TEST_F(Watchdog, ATickDoesNothingWhileTheServicesAreNotMeantToRun) {
    WatchdogTick();
    EXPECT_TRUE(log_.Entries().empty());
    EXPECT_TRUE(folder_.Events(L"Mirai").empty());
}

TEST_F(Watchdog, TheLimitStopsEverything) {
    ServicesRunning = 1;
    Slot(MiraiService).RestartCount = RestartLimit + 1;
    Slot(VelmoService).RestartCount = 3;
    WatchdogTick();
    ASSERT_TRUE(WaitUntil([&] { return log_.Entries().size() >= 5; }, 5000));
    auto entries = log_.Entries();
    EXPECT_EQ(entries[0], (LogEntry{4, L"！　Mirai 服务重启已达到上限"}));
    EXPECT_EQ(entries[1], (LogEntry{1, L"～★　后台服务停止开始　★～"}));
    EXPECT_EQ(ServicesRunning.load(), 0);
    EXPECT_EQ(Slot(MiraiService).RestartCount.load(), 0);
    EXPECT_EQ(Slot(VelmoService).RestartCount.load(), 3) << "Velmo is not looked at in that tick";
    EXPECT_TRUE(folder_.Events(L"Mirai").empty());
}

TEST_F(Watchdog, AFailedRestartCountsUp) {
    AppConfig config = CurrentConfig();
    config.VelmoPath = folder_ / L"missing.exe";
    SetCurrentConfig(config);
    ServicesRunning = 1;
    Slot(MiraiService).ProcessId = GetCurrentProcessId();  // alive
    Slot(VelmoService).RestartCount = RestartLimit;         // exactly the limit still restarts
    WatchdogTick();
    auto entries = log_.Entries();
    std::vector<LogEntry> expected = {{3, L"！　Velmo 服务意外停止...重启服务"},
                                      {4, L"～　Velmo 服务启动失败　～"},
                                      {3, L"～　Velmo 服务进程ID：0　～"}};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(Slot(VelmoService).RestartCount.load(), RestartLimit + 1);
    Slot(MiraiService).ProcessId = 0;
}
