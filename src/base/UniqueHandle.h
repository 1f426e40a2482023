#pragma once
// One small owner template and a typedef per handle kind, so no logic closes a handle by hand.
#include <windows.h>
#include <utility>

// Closing never changes the caller's last error: an owner may go between a failing call and the
// GetLastError that explains it.
class KeepLastError {
public:
    KeepLastError() : error_(::GetLastError()) {}
    ~KeepLastError() { ::SetLastError(error_); }
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

private:
    DWORD error_;
};

// Discarded, an owner closes what it was given at once.
template <typename T, typename Traits>
class [[nodiscard]] UniqueAny {
public:
    UniqueAny() = default;
    explicit UniqueAny(T value) : value_(value) {}
    ~UniqueAny() { reset(); }
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    T get() const { return value_; }
    bool valid() const { return value_ != Traits::invalid(); }
    explicit operator bool() const { return valid(); }

    void reset(T value = Traits::invalid()) {
        if (valid()) {
            KeepLastError keep;
            Traits::close(value_);
        }
        value_ = value;
    }
    T release() {
        T v = value_;
        value_ = Traits::invalid();
        return v;
    }
    // For out-parameters of creating calls.
    T* put() {
        reset();
        return &value_;
    }

private:
    T value_ = Traits::invalid();
};

struct KernelHandleTraits {
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE h) { ::CloseHandle(h); }
};
struct FileHandleTraits {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { ::CloseHandle(h); }
};
struct FindHandleTraits {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { ::FindClose(h); }
};
// One owner per GDI object kind, so a brush, a font or a bitmap goes where its kind is asked
// for without a cast.
template <typename T>
struct GdiObjectTraits {
    static T invalid() { return nullptr; }
    static void close(T h) { ::DeleteObject(h); }
};
struct MemoryDcTraits {
    static HDC invalid() { return nullptr; }
    static void close(HDC h) { ::DeleteDC(h); }
};
struct IconTraits {
    static HICON invalid() { return nullptr; }
    static void close(HICON h) { ::DestroyIcon(h); }
};
struct MenuTraits {
    static HMENU invalid() { return nullptr; }
    static void close(HMENU h) { ::DestroyMenu(h); }
};
struct WindowTraits {
    static HWND invalid() { return nullptr; }
    static void close(HWND h) { ::DestroyWindow(h); }
};
// RegisterWaitForSingleObject results. Unregistering waits for a callback under way, so the
// object waited on may be closed once the owner has let go.
struct WaitRegistrationTraits {
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE h) { ::UnregisterWaitEx(h, INVALID_HANDLE_VALUE); }
};
struct LocalMemTraits {
    static HLOCAL invalid() { return nullptr; }
    static void close(HLOCAL h) { ::LocalFree(h); }
};

// A movable global memory block (clipboard and drag-and-drop data) locked for as long as the
// owner lives: data() is its first byte, or null when the lock failed.
class [[nodiscard]] LockedGlobal {
public:
    explicit LockedGlobal(HGLOBAL memory) : memory_(memory), data_(memory ? ::GlobalLock(memory) : nullptr) {}
    ~LockedGlobal() {
        if (!data_) return;
        KeepLastError keep;
        ::GlobalUnlock(memory_);
    }
    LockedGlobal(const LockedGlobal&) = delete;
    LockedGlobal& operator=(const LockedGlobal&) = delete;

    void* data() const { return data_; }
    // The block's size in bytes (at least what was asked for when it was allocated).
    size_t size() const { return data_ ? ::GlobalSize(memory_) : 0; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    HGLOBAL memory_;
    void* data_;
};

// Deleting a queue cancels and deletes its timers without waiting for a call in progress.
struct TimerQueueTraits {
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE h) { ::DeleteTimerQueueEx(h, nullptr); }
};

using UniqueHandle = UniqueAny<HANDLE, KernelHandleTraits>;     // processes, threads, timers
using UniqueFile = UniqueAny<HANDLE, FileHandleTraits>;         // CreateFile results
using UniqueFind = UniqueAny<HANDLE, FindHandleTraits>;         // FindFirstFile searches
using UniqueBrush = UniqueAny<HBRUSH, GdiObjectTraits<HBRUSH>>;
using UniqueFont = UniqueAny<HFONT, GdiObjectTraits<HFONT>>;
using UniqueBitmap = UniqueAny<HBITMAP, GdiObjectTraits<HBITMAP>>;
using UniqueMemoryDc = UniqueAny<HDC, MemoryDcTraits>;  // CreateCompatibleDC results
using UniqueIcon = UniqueAny<HICON, IconTraits>;
using UniqueMenu = UniqueAny<HMENU, MenuTraits>;
using UniqueWindow = UniqueAny<HWND, WindowTraits>;  // windows of this thread
using UniqueLocalMem = UniqueAny<HLOCAL, LocalMemTraits>;
using UniqueWaitRegistration = UniqueAny<HANDLE, WaitRegistrationTraits>;
using UniqueTimerQueue = UniqueAny<HANDLE, TimerQueueTraits>;
