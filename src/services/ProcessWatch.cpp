#include "services/ProcessWatch.h"

#include <utility>

bool ProcessWatch::Start(UniqueHandle process, WAITORTIMERCALLBACK onEnd, void* context) {
    std::lock_guard<std::mutex> held(lock_);
    wait_.reset();
    process_ = std::move(process);
    if (!process_) return false;
    // Once only: a process ends once. A long callback would hold a pool thread, hence the hint
    // not to count on this one for the wait thread's own work.
    if (!RegisterWaitForSingleObject(wait_.put(), process_.get(), onEnd, context, INFINITE,
                                     WT_EXECUTEONLYONCE | WT_EXECUTELONGFUNCTION)) {
        wait_.release();
        process_.reset();
        return false;
    }
    return true;
}

void ProcessWatch::Stop() {
    std::lock_guard<std::mutex> held(lock_);
    wait_.reset();
    process_.reset();
}
