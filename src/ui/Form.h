#pragma once
// A form: a top-level window made from a design table (ui/FormDesign.h), centred on its
// monitor, with its controls (ui/ControlRegistry.h) laid out for its DPI. It hands each
// control the notifications of the control's own window, keeps the keyboard focus on a usable
// control, and runs modally when asked. Forms and controls live on the UI thread.
#include <windows.h>

#include <functional>
#include <string>

#include "base/UniqueHandle.h"
#include "ui/Control.h"
#include "ui/ControlRegistry.h"
#include "ui/FormDesign.h"
#include "ui/Window.h"

class Form final : public Window, private ControlHost {
public:
    explicit Form(FormDesign design);
    ~Form() override;

    // Creates the window, centred on the screen; shown unless visible is false. False, with no
    // window left and CreateError() saying why, when a required control is not in the design
    // or the system refused the window or one of its controls.
    bool Create(HWND owner = nullptr, bool visible = true);
    // Creates the window and runs it modally: the owner's other windows are disabled until it
    // closes. Returns when the window has been destroyed.
    void RunModal(HWND owner);
    // Ends a modal run or destroys a modeless window; a close request is not raised.
    void Close();
    // Unless the user put the keyboard focus where it is (a click, Tab), it goes to the first usable
    // control in tab order: call after a pass over the controls. So the focus the window placed
    // itself (at the start, or away from a control that was disabled) follows the controls.
    void SettleFocus();
    // Why the last Create failed; empty when it did not.
    const std::wstring& CreateError() const { return createError_; }

    // A control by its form name; null when the design has none of that name and kind.
    template <class T = Control>
    T* Find(const std::wstring& name) const {
        return controls_.Find<T>(name);
    }
    // For a window's typed references, looked up once before Create: a name the design lacks
    // makes Create fail, naming it.
    template <class T>
    T& Require(const wchar_t* name) {
        return controls_.Require<T>(name);
    }

    UINT Dpi() const override { return Window::Dpi(); }

    // Window events.
    // At the window's creation, before it shows: every control but those made after it shows.
    std::function<void()> onCreated;
    // A visible form only: once the window is shown and drawn, before the controls made after it.
    std::function<void()> onShown;
    // Once every control exists, those made after the window showed too; before Create returns.
    std::function<void()> onControlsCreated;
    // Return true to let the window close.
    std::function<bool()> onCloseRequest;
    // Only for a window whose creation succeeded.
    std::function<void()> onDestroy;
    // Any other message, before the form's own handling; return true when handled (result in
    // *result).
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> onMessage;

private:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnDpiChanged() override;
    bool OnCreate();
    // The controls held back until the window showed, each in its place in the tab order.
    bool CreateAfterShown();
    bool CreateControl(Control& c);
    // WM_COMMAND, WM_NOTIFY, WM_DRAWITEM and WM_CTLCOLOR* go back to the control they came from.
    bool ReflectToControl(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    void LoadIcons();
    int MadeHeight() const { return design_.heightOnceMade ? design_.heightOnceMade : design_.height; }

    // ControlHost
    HBRUSH BackgroundBrush() const override { return background_.get(); }
    void FocusTaken(HWND control) override { NoteFocusTaken(control); }
    // The keyboard focus: kept on a usable control when the one holding it is disabled or
    // hidden, and given back when the window is activated again.
    void FocusLeft() override;
    void HandleReplaced(HWND oldHandle, HWND newHandle) override;
    void RestoreFocus();
    HWND NextFocusTarget(HWND from) const;
    // The form's own moves of the focus; any other is the user's choice.
    void PlaceFocus(HWND target);
    void NoteFocusTaken(HWND control);

    FormDesign design_;
    ControlRegistry controls_;
    UniqueBrush background_;
    UniqueIcon iconBig_, iconSmall_;
    std::wstring createError_;
    bool created_ = false;  // WM_CREATE succeeded: the window's handlers have run
    bool holdBack_ = false;  // the controls made after the window shows wait for it
    bool modalDone_ = false;
    bool inModal_ = false;
    HWND lastFocus_ = nullptr;  // the control that last took the focus
    bool placing_ = false;      // the form is moving the focus itself
    bool focusChosen_ = false;  // the user put the focus on lastFocus_
};
