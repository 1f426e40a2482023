#pragma once
// The clipboard is one for the whole desktop, and the test programs run side by side: a test
// that copies and reads back holds its turn, so no other test empties or fills it in between.
#include <windows.h>

#include "base/UniqueHandle.h"

class ClipboardTurn {
public:
    ClipboardTurn() : mutex_(CreateMutexW(nullptr, FALSE, L"Local\\velmo-tests-clipboard")) {
        // A holder that died leaves the mutex abandoned, which gives the turn all the same.
        if (mutex_) WaitForSingleObject(mutex_.get(), INFINITE);
    }
    ~ClipboardTurn() {
        if (mutex_) ReleaseMutex(mutex_.get());
    }
    ClipboardTurn(const ClipboardTurn&) = delete;
    ClipboardTurn& operator=(const ClipboardTurn&) = delete;

private:
    UniqueHandle mutex_;
};
