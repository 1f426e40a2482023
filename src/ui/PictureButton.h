#pragma once
// The owner-drawn picture button: a picture drawn with its alpha, the caption beside it, the
// colours of its look for normal, hover and focused, a focus frame of its own, and a checked
// state drawn pressed in. Enter presses it as Space does, unless it is a check box (Enter then
// goes to the window, as in a dialog); a quick second click is a click.
#include <windows.h>

#include <functional>

#include "base/UniqueHandle.h"
#include "ui/Control.h"

class PictureButton final : public Control {
public:
    static constexpr ControlKind kKind = ControlKind::PictureButton;

    PictureButton(ControlHost& host, const ControlDesign& design) : Control(host, design) {}

    // The picture as drawn at the form's DPI; null for none.
    HBITMAP Picture() const { return picture_.get(); }
    bool Checked() const { return checked_; }
    // From code: flips nothing else and raises no click.
    void SetChecked(bool checked);

    std::function<void()> onClick;

    bool OnCommand(WORD code) override;
    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;

private:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    DWORD KindStyle() const override { return BS_OWNERDRAW | WS_TABSTOP; }
    bool OnCreated() override;
    void OnLayout(UINT dpi) override;
    void OnDetach() override { picture_.reset(); }
    static LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

    UniqueBitmap picture_;
    bool checked_ = false;
    bool hover_ = false;
};
