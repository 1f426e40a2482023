// CI keeps only the summary of a run, which takes the lines below with a case's first failure:
// what each running manager had logged by then mostly says why the case failed.
#include <cstdio>
#include <iostream>

#include "e2e/Harness.h"

namespace {

class PrintManagerLogsAtFailure : public testing::EmptyTestEventListener {
    bool printed_ = false;

    void OnTestStart(const testing::TestInfo&) override { printed_ = false; }

    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.failed() || printed_) return;
        printed_ = true;
        SYSTEMTIME now{};
        GetLocalTime(&now);
        char stamp[16];
        snprintf(stamp, sizeof stamp, "%02u:%02u:%02u", unsigned(now.wHour), unsigned(now.wMinute), unsigned(now.wSecond));
        for (const ManagerRun* run : LiveManagerRuns()) {
            if (!run->Window() || !IsWindow(run->Window())) continue;
            const std::vector<std::wstring> lines = run->LogLines();
            std::cout << "the manager's log at the failure (process " << run->Pid() << ", " << stamp << "):\n";
            for (size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i)
                std::cout << "  | " << testing::PrintToString(lines[i]) << "\n";
        }
    }
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new PrintManagerLogsAtFailure);
    return true;
}();

}  // namespace
