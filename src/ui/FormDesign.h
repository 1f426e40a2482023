#pragma once
// The design table of a form: its size, colours and icon, and one line per control with the
// control's form name, kind, id, place at 96 DPI, texts, font and colours.
#include <windows.h>

#include <vector>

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

struct FontDesign {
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
    // Made only once the form is on screen: a control whose class library is slow to load (the
    // rich edit's) does not hold the window back. It keeps its place in the tab order. A control
    // designed hidden is made then too.
    bool afterShown = false;
    FontDesign font{};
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
    // The outer height once made, when it differs from the designed one (0: the same). The window
    // is still centred for the designed height: it is made at that place and then shortened.
    int heightOnceMade = 0;
};
