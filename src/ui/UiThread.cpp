#include "ui/UiThread.h"

#include <atomic>
#include <memory>

namespace {
constexpr UINT WM_RUN_WORK = WM_APP + 0x2A0;
constexpr UINT WM_POSTED_WORK = WM_APP + 0x2A1;
std::atomic<HWND> courier{nullptr};
std::atomic<DWORD> uiThreadId{0};

LRESULT CALLBACK CourierProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_RUN_WORK) {
        (*reinterpret_cast<const std::function<void()>*>(lp))();
        return 1;
    }
    if (msg == WM_POSTED_WORK) {
        std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lp));
        (*work)();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

bool InitUiThread() {
    if (courier.load()) return true;
    static const wchar_t* kClass = L"VelmoUiCourier";
    WNDCLASSW wc{};
    wc.lpfnWndProc = CourierProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    uiThreadId = GetCurrentThreadId();
    courier = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    return courier.load() != nullptr;
}

void ShutdownUiThread() {
    HWND h = courier.exchange(nullptr);
    if (h) DestroyWindow(h);
}

bool IsUiThread() { return uiThreadId.load() == GetCurrentThreadId(); }

bool RunOnUiThread(const std::function<void()>& work) {
    if (IsUiThread()) {
        if (!courier.load()) return false;
        work();
        return true;
    }
    HWND h = courier.load();
    if (!h) return false;
    return SendMessageW(h, WM_RUN_WORK, 0, reinterpret_cast<LPARAM>(&work)) != 0;
}

bool PostToUiThread(std::function<void()> work) {
    HWND h = courier.load();
    if (!h) return false;
    auto posted = std::make_unique<std::function<void()>>(std::move(work));
    if (!PostMessageW(h, WM_POSTED_WORK, 0, reinterpret_cast<LPARAM>(posted.get()))) return false;
    posted.release();  // the courier owns it now
    return true;
}
