#pragma once
// The controls that show text: labels drawn on the form's background, edit boxes in the
// colours of their design, and the rich edit box (which the log fills).
#include <windows.h>

#include <functional>
#include <string>

#include "base/UniqueHandle.h"
#include "ui/Control.h"

// A label shows the form's background through: its text is all it paints.
class Label final : public Control {
public:
    static constexpr ControlKind kKind = ControlKind::Label;

    Label(ControlHost& host, const ControlDesign& design) : Control(host, design) {}
    HBRUSH OnCtlColor(HDC dc) override;

private:
    const wchar_t* WindowClass() const override { return L"STATIC"; }
    DWORD KindStyle() const override { return SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX; }
    void OnCaptionChanged() override;
};

class EditBox final : public Control {
public:
    static constexpr ControlKind kKind = ControlKind::Edit;

    EditBox(ControlHost& host, const ControlDesign& design) : Control(host, design) {}
    // An edit box holds its content as its caption.
    std::wstring Text() const { return Caption(); }
    void SetText(const std::wstring& text) { SetCaption(text); }
    HBRUSH OnCtlColor(HDC dc) override;

private:
    const wchar_t* WindowClass() const override { return L"EDIT"; }
    DWORD KindStyle() const override { return ES_AUTOHSCROLL | ES_LEFT | WS_BORDER | WS_TABSTOP; }
    bool OnCreated() override;
    void OnDetach() override { brush_.reset(); }

    UniqueBrush brush_;
};

// A read-only, multi-line rich edit box that scrolls.
class RichEditBox final : public Control {
public:
    static constexpr ControlKind kKind = ControlKind::RichEdit;

    RichEditBox(ControlHost& host, const ControlDesign& design) : Control(host, design) {}

    // The right button released over the box, when its event mask has ENM_MOUSEEVENTS; the box
    // goes on with its own handling.
    std::function<void()> onRightButtonUp;

    bool OnNotify(const NMHDR& header, LRESULT* result) override;

private:
    const wchar_t* WindowClass() const override;
    DWORD KindStyle() const override { return ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP; }
    bool UsesDesignFont() const override { return false; }
};
