#pragma once
// A popup menu whose items are addressed by their form names (their first captions) and
// have visible, disabled and caption properties. The menu is built afresh for each popup.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct MenuItemState {
    std::wstring name;     // the form name; "-" for a separator
    std::wstring caption;
    bool visible = true;
    bool disabled = false;
    std::function<void()> onSelect;
};

class PopupMenu {
public:
    // Items in order; a separator is named "-" (several may share the name: address them by index).
    void Add(const std::wstring& name, bool visible = true, bool disabled = false);
    MenuItemState* Find(const std::wstring& name);
    MenuItemState& At(size_t index) { return items_[index]; }
    size_t Count() const { return items_.size(); }

    // Shows the menu at x, y (screen) with TrackPopupMenu flags; runs the chosen item's handler.
    // Returns the chosen item's index, or -1.
    int Popup(HWND owner, int x, int y, UINT flags);

private:
    std::vector<MenuItemState> items_;
};
