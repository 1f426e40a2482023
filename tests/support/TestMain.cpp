// The test programs are console programs. Without a console of their own the programs they
// start get one, as they do when the real manager (a GUI program) starts them.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include "ui/UiThread.h"

int main(int argc, char** argv) {
    FreeConsole();
    OleInitialize(nullptr);
    InitUiThread();
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    ShutdownUiThread();
    return rc;
}
