#include "inproc/UiScript.h"
#include "support/WindowWalk.h"

#include <gtest/gtest.h>

#include <utility>

namespace uitest {

namespace {
UiScript* active = nullptr;

std::wstring ClassName(HWND hwnd) {
    wchar_t name[64] = L"";
    GetClassNameW(hwnd, name, 64);
    return name;
}

std::wstring WindowText(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    std::wstring text((size_t)n + 1, L'\0');
    n = GetWindowTextW(hwnd, text.data(), n + 1);
    text.resize((size_t)(n > 0 ? n : 0));
    return text;
}
}  // namespace

UiScript::UiScript(std::vector<Step> steps, std::function<void()> onTimeout, DWORD timeoutMs)
    : steps_(std::move(steps)), onTimeout_(std::move(onTimeout)), timeoutMs_(timeoutMs), started_(GetTickCount()) {
    EXPECT_EQ(active, nullptr) << "one script at a time";
    active = this;
    timer_ = SetTimer(nullptr, 0, 25, Tick);
    EXPECT_NE(timer_, 0u);
}

UiScript::~UiScript() {
    if (timer_) KillTimer(nullptr, timer_);
    active = nullptr;
}

void CALLBACK UiScript::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    if (active && active->timer_ == id) active->OnTick();
}

void UiScript::OnTick() {
    if (running_ || timedOut_) return;  // a step that pumps messages must not be re-entered
    running_ = true;
    if (!Finished() && steps_[next_]()) ++next_;
    if (GetTickCount() - started_ > timeoutMs_) {
        timedOut_ = true;
        ADD_FAILURE() << "the modal loop was still running after " << timeoutMs_ << " ms; steps run: " << next_
                      << " of " << steps_.size();
        if (onTimeout_) onTimeout_();
    }
    running_ = false;
}

std::vector<HWND> FindMessageBoxes(const std::wstring& title) {
    std::vector<HWND> found;
    ForEachThreadWindow(GetCurrentThreadId(), [&](HWND hwnd) {
        if (IsWindowVisible(hwnd) && ClassName(hwnd) == L"#32770" && WindowText(hwnd) == title) found.push_back(hwnd);
        return true;
    });
    return found;
}

std::vector<std::wstring> StaticTexts(HWND dialog) {
    std::vector<std::wstring> texts;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (_wcsicmp(ClassName(child).c_str(), L"Static") == 0) texts.push_back(WindowText(child));
    return texts;
}

}  // namespace uitest
