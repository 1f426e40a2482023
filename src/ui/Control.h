#pragma once
// A control of a form: its window, made from its line of the design, and what every kind of
// control shares (caption, visibility, enabled state, place and font at the form's DPI). Each
// kind is a class of its own (ui/PictureButton.h, ui/TextControls.h) and gets back the
// notifications its window sends to the form. UI thread only.
#include <windows.h>

#include <string>

#include "base/UniqueHandle.h"
#include "ui/FormDesign.h"

// What a control asks of the window it sits in.
class ControlHost {
public:
    virtual UINT Dpi() const = 0;
    // The form's background, for a control that shows it through.
    virtual HBRUSH BackgroundBrush() const = 0;
    // control took the keyboard focus.
    virtual void FocusTaken(HWND control) = 0;
    // The control holding the focus was disabled or hidden: the focus is put on another one.
    virtual void FocusLeft() = 0;
    virtual void HandleReplaced(HWND oldHandle, HWND newHandle) = 0;

protected:
    ~ControlHost() = default;
};

class Control {
public:
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::wstring& Name() const { return name_; }
    int Id() const { return design_.id; }
    // Read it each time: the log box's window is replaced when it renews itself.
    HWND Handle() const { return hwnd_; }
    ControlKind Kind() const { return design_.kind; }
    // Made once the form is on screen: so designed, or hidden at first, when nothing of it is in
    // the first picture of the form.
    bool AfterShown() const { return design_.afterShown || !design_.visible; }

    std::wstring Caption() const;
    void SetCaption(const std::wstring& caption);
    const std::wstring& Tag() const { return tag_; }
    bool Visible() const;
    void SetVisible(bool visible);
    bool Disabled() const;
    void SetDisabled(bool disabled);

    // Puts a window made like the control's own in its place (the log box renews itself): the
    // form learns of it, then the old window is destroyed.
    void ReplaceWindow(UniqueWindow newWindow);

    // Notifications of the control's own window, reflected by the form. True when handled.
    virtual bool OnCommand(WORD) { return false; }
    // WM_NOTIFY: the result in *result.
    virtual bool OnNotify(const NMHDR&, LRESULT*) { return false; }
    virtual bool OnDrawItem(const DRAWITEMSTRUCT&) { return false; }
    // WM_CTLCOLOR*: sets the colours into dc and returns the background brush, or null to leave
    // it to the system.
    virtual HBRUSH OnCtlColor(HDC) { return nullptr; }

protected:
    Control(ControlHost& host, const ControlDesign& design);

    // The window class and the styles of the kind, on top of WS_CHILD and the designed state.
    virtual const wchar_t* WindowClass() const = 0;
    virtual DWORD KindStyle() const = 0;
    // After the window exists; false fails the creation.
    virtual bool OnCreated() { return true; }
    // After each layout, at the DPI.
    virtual void OnLayout(UINT) {}
    virtual void OnDetach() {}
    // The rich edit box carries its format in its text.
    virtual bool UsesDesignFont() const { return true; }
    // A caption that changed on screen.
    virtual void OnCaptionChanged() {}

    HFONT Font() const { return font_.get(); }

    ControlHost& host_;
    const ControlDesign design_;

private:
    friend class Form;
    // Creates the window (hidden or disabled as designed); false when the system refused it.
    bool Create(HWND parent, UINT dpi);
    // Place and font for the DPI.
    void Layout(UINT dpi);
    // What the DPI decides besides the place: the kind's own part and the font.
    void FitToDpi(UINT dpi);
    // The window is gone (the form was destroyed): what was made for it is freed.
    void Detach();

    std::wstring name_, tag_;
    HWND hwnd_ = nullptr;
    UniqueFont font_;
};
