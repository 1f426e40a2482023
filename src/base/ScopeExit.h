#pragma once
// The one scope guard: whatever a scope takes (a lock, a flag, a count, an attachment) it gives
// back through a ScopeExit made right after the taking succeeded.
//
//     if (!TryEnterStartLock()) return;
//     ScopeExit leave(LeaveStartLock);
#include <type_traits>
#include <utility>

// Discarded, a guard gives back at once what was just taken: helpers that return one are
// [[nodiscard]] too, so `Hold(lock);` alone does not build.
template <typename F>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(F onExit) noexcept(std::is_nothrow_move_constructible_v<F>) : onExit_(std::move(onExit)) {}
    ~ScopeExit() {
        if (armed_) onExit_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    // Moving hands the call over (a function may return its guard); the source no longer runs it.
    ScopeExit(ScopeExit&& other) noexcept(std::is_nothrow_move_constructible_v<F>)
        : onExit_(std::move(other.onExit_)), armed_(other.armed_) {
        other.armed_ = false;
    }
    ScopeExit& operator=(ScopeExit&&) = delete;

    // The call will not run: what was taken has been given back or handed on some other way.
    void release() noexcept { armed_ = false; }

private:
    F onExit_;
    bool armed_ = true;
};
