#pragma once
// A popup menu made from a design table, its items addressed by their form names (a text item's
// first caption; a separator's own name), each with visible, disabled and caption properties.
// The system menu is built afresh for each popup.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class MenuItemKind { Text, Separator };

struct MenuItemDesign {
    const wchar_t* name;  // a text item's first caption, or the name of a separator
    MenuItemKind kind = MenuItemKind::Text;
    bool visible = true;
    bool disabled = false;
};

struct MenuItem {
    std::wstring name;
    MenuItemKind kind = MenuItemKind::Text;
    std::wstring caption;
    bool visible = true;
    bool disabled = false;
    std::function<void()> onSelect;
};

class PopupMenu {
public:
    PopupMenu() = default;
    explicit PopupMenu(const std::vector<MenuItemDesign>& design);
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // For a menu's typed references, looked up once before Create: a name the design lacks (or
    // of another kind) makes Create fail, naming it. The reference then reaches a stand-in that
    // no popup shows.
    MenuItem& Require(const wchar_t* name, MenuItemKind kind = MenuItemKind::Text);
    // False, with CreateError() saying why, when a required item is not in the design; the menu
    // then never pops up.
    bool Create();
    const std::wstring& CreateError() const { return createError_; }

    // An item by its form name; null when the design has none.
    MenuItem* Find(const std::wstring& name);

    // Shows the menu at x, y (screen) with TrackPopupMenu flags; runs the chosen item's handler.
    // Returns the chosen item's index in the design, or -1 (also for a menu not created).
    int Popup(HWND owner, int x, int y, UINT flags);

private:
    // Fixed at construction: the typed references into it stay valid.
    std::vector<MenuItem> items_;
    std::vector<std::unique_ptr<MenuItem>> standIns_;
    std::vector<std::wstring> missing_;
    std::wstring createError_;
    bool created_ = false;
};
