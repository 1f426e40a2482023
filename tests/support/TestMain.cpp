// The test programs are console programs. Without a console of their own the programs they
// start get one, as they do when the real manager (a GUI program) starts them.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <cstring>

#include "base/Trace.h"
#include "ui/UiThread.h"

namespace {
// A test that watches a process from outside runs this program again as "--velmo-child NAME";
// the child does its part alone and ends with 0 when everything in it went as it should.
int RunChild(const char* name) {
    if (std::strcmp(name, "trace") == 0) {
        // A call that works is not traced; one that fails is, once, and its caller still finds
        // the call's own last error afterwards.
        TRACE_IF_WIN32_BOOL_FALSE(SetCurrentDirectoryW(L"."));
        SetLastError(ERROR_SUCCESS);
        const BOOL deleted = TRACE_IF_WIN32_BOOL_FALSE(DeleteFileW(L"velmo-trace-no-such-file.txt"));
        return !deleted && GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 1;
    }
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--velmo-child") == 0) return RunChild(argv[2]);
    FreeConsole();
    OleInitialize(nullptr);
    InitUiThread();
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    ShutdownUiThread();
    return rc;
}
