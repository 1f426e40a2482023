#pragma once
// Drives a modal window from inside its own message loop: the steps run one per tick of a
// thread timer on the UI thread, so a test can call the blocking operation itself.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace uitest {

class UiScript {
public:
    // A step returns false to be tried again at the next tick (to wait for something).
    using Step = std::function<bool()>;
    // onTimeout runs once when the steps have not finished, or the loop has not ended, in
    // time; it must end the modal loop so the test can fail instead of hanging.
    UiScript(std::vector<Step> steps, std::function<void()> onTimeout, DWORD timeoutMs = 15000);
    ~UiScript();
    UiScript(const UiScript&) = delete;
    UiScript& operator=(const UiScript&) = delete;

    bool Finished() const { return next_ == steps_.size(); }
    bool TimedOut() const { return timedOut_; }
    size_t StepsRun() const { return next_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void OnTick();

    std::vector<Step> steps_;
    std::function<void()> onTimeout_;
    DWORD timeoutMs_;
    DWORD started_;
    size_t next_ = 0;
    UINT_PTR timer_ = 0;
    bool running_ = false;
    bool timedOut_ = false;
};

// The thread's visible message boxes with this title (dialog class #32770).
std::vector<HWND> FindMessageBoxes(const std::wstring& title);
// The texts of a dialog's static controls, in child order.
std::vector<std::wstring> StaticTexts(HWND dialog);

}  // namespace uitest
