#pragma once
// A small toolkit: a window made from a design table, with controls addressed by their form
// names and read and written through properties. Forms and controls live on the UI thread.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/UniqueHandle.h"

enum class ControlKind { PictureButton, Label, Edit, RichEdit };

struct ColorPair {
    COLORREF text;
    COLORREF back;
};

struct ButtonLook {
    ColorPair normal{RGB(230, 230, 230), RGB(45, 63, 85)};
    ColorPair hover{RGB(255, 255, 255), RGB(71, 98, 133)};
    ColorPair focused{RGB(255, 255, 255), RGB(71, 98, 133)};
};

struct FontSpec {
    const wchar_t* face = L"微软雅黑";
    int pixelHeight = 14;  // at 96 DPI
    int weight = FW_NORMAL;
};

struct ControlDesign {
    const wchar_t* name;
    ControlKind kind;
    int id;
    int x, y, width, height;  // client pixels at 96 DPI
    const wchar_t* caption = L"";
    const wchar_t* tag = L"";
    bool visible = true;
    bool enabled = true;
    int pictureId = 0;       // a 26 x 26 picture at 96 DPI (resource ids: ui/DpiImages.h), 0 for none
    bool checkMode = false;  // a button that flips its checked state when clicked
    FontSpec font{};
    ButtonLook look{};
    ColorPair colors{RGB(240, 240, 240), RGB(43, 57, 79)};  // labels and edit boxes
};

struct FormDesign {
    const wchar_t* className;
    const wchar_t* title;
    int width, height;  // outer pixels at 96 DPI
    COLORREF background;
    bool minimizeBox = true;
    int iconId = 0;
    std::vector<ControlDesign> controls;
};

class Form;

class Control {
public:
    const std::wstring& Name() const { return name_; }
    int Id() const { return design_.id; }
    HWND Handle() const { return hwnd_; }
    ControlKind Kind() const { return design_.kind; }
    // The button's picture as drawn at the form's DPI; null for none.
    HBITMAP Picture() const { return static_cast<HBITMAP>(picture_.get()); }

    std::wstring Caption() const;
    void SetCaption(const std::wstring& caption);
    // Edit boxes hold their content as their caption.
    std::wstring Text() const { return Caption(); }
    void SetText(const std::wstring& text) { SetCaption(text); }
    const std::wstring& Tag() const { return tag_; }
    bool Visible() const;
    void SetVisible(bool visible);
    bool Disabled() const;
    void SetDisabled(bool disabled);
    bool Checked() const { return checked_; }
    // From code: flips nothing else and raises no click.
    void SetChecked(bool checked);

    std::function<void()> onClick;

    // The control's window was replaced by one made like it (the log box renews itself).
    void ReplaceHandle(HWND newHandle);

private:
    friend class Form;
    Control(Form* form, const ControlDesign& design);
    void Create(HWND parent, UINT dpi);
    void Layout(UINT dpi);
    void Draw(const DRAWITEMSTRUCT& item) const;
    static LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

    Form* form_;
    ControlDesign design_;
    std::wstring name_, tag_;
    HWND hwnd_ = nullptr;
    UniqueGdiObject font_;
    UniqueGdiObject brush_;
    UniqueGdiObject picture_;
    bool checked_ = false;
    bool hover_ = false;
};

class Form {
public:
    explicit Form(FormDesign design);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Creates the window, centred on the screen; shown unless visible is false.
    bool Create(HWND owner = nullptr, bool visible = true);
    // Creates the window and runs it modally: the owner's other windows are disabled until it
    // closes. Returns when the window has been destroyed.
    void RunModal(HWND owner);
    // Ends a modal run or destroys a modeless window; a close request is not raised.
    void Close();

    HWND Handle() const { return hwnd_; }
    std::wstring Caption() const;
    Control* Find(const std::wstring& name);
    Control* FindById(int id);
    Control& operator[](const std::wstring& name) { return *Find(name); }
    UINT Dpi() const { return dpi_; }

    // Window events.
    std::function<void()> onCreated;
    // Return true to let the window close.
    std::function<bool()> onCloseRequest;
    std::function<void()> onDestroy;
    // Any other message; return true when handled (result in *result).
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> onMessage;

private:
    friend class Control;
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    void ApplyDpi(UINT dpi);
    // The keyboard focus: kept on a usable control when the one holding it is disabled or
    // hidden, and given back when the window is activated again.
    void FocusLeft();
    void RestoreFocus();
    HWND NextFocusTarget(HWND from) const;
    void LoadIcons();

    FormDesign design_;
    std::vector<std::unique_ptr<Control>> controls_;
    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
    UniqueGdiObject background_;
    UniqueIcon iconBig_, iconSmall_;
    bool modalDone_ = false;
    bool inModal_ = false;
    HWND lastFocus_ = nullptr;  // the control that last took the focus
};
