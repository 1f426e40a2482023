#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

struct Debugged {
    std::vector<std::wstring> strings;  // what the process sent to its debugger
    DWORD exitCode = STILL_ACTIVE;
};

// Runs this test program again as a child (see TestMain.cpp) under this thread as its debugger.
Debugged RunChildUnderDebugger(const wchar_t* child) {
    Debugged out;
    wchar_t self[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
    std::wstring line = L"\"" + std::wstring(self, n) + L"\" --velmo-child " + child;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS | CREATE_NO_WINDOW,
                        nullptr, nullptr, &si, &pi))
        return out;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    for (;;) {
        DEBUG_EVENT event{};
        // Wide bound: the child only starts, makes two calls and ends.
        if (!WaitForDebugEvent(&event, 60000)) {
            TerminateProcess(process.get(), 99);
            break;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: UniqueHandle(event.u.CreateProcessInfo.hFile).reset(); break;
        case LOAD_DLL_DEBUG_EVENT: UniqueHandle(event.u.LoadDll.hFile).reset(); break;
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint is the debugger's to pass; anything else is the child's own.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case OUTPUT_DEBUG_STRING_EVENT: {
            const OUTPUT_DEBUG_STRING_INFO& info = event.u.DebugString;
            const size_t unit = info.fUnicode ? sizeof(wchar_t) : 1;
            std::string bytes(size_t(info.nDebugStringLength) * unit, '\0');
            SIZE_T got = 0;
            ReadProcessMemory(process.get(), info.lpDebugStringData, bytes.data(), bytes.size(), &got);
            bytes.resize(got);
            std::wstring text = info.fUnicode ? std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                                                             bytes.size() / sizeof(wchar_t))
                                              : AnsiToUtf16(bytes);
            while (!text.empty() && text.back() == L'\0') text.pop_back();
            out.strings.push_back(text);
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT: out.exitCode = event.u.ExitProcess.dwExitCode; break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
    }
    return out;
}

}  // namespace

TEST(Trace, AFailedCallReachesTheDebuggerWithItsPlaceAndErrorAndKeepsTheError) {
    const Debugged child = RunChildUnderDebugger(L"trace");
    EXPECT_EQ(child.exitCode, 0u) << "1: the caller lost the call's last error, or the call did not fail";
    std::vector<std::wstring> ours;
    for (const std::wstring& s : child.strings)
        if (s.rfind(L"VelmoBotRun:", 0) == 0) ours.push_back(s);
    ASSERT_EQ(ours.size(), 1u) << "the call that worked is not traced, the one that failed is";
    const std::wregex expected(
        LR"(VelmoBotRun: TestMain\.cpp\(\d+\): DeleteFileW\(L"velmo-trace-no-such-file\.txt"\) failed, last error 2\n)");
    EXPECT_TRUE(std::regex_match(ours[0], expected)) << testing::PrintToString(ours[0]);
}
