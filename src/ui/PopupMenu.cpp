#include "ui/PopupMenu.h"

#include "base/UniqueHandle.h"

void PopupMenu::Add(const std::wstring& name, bool visible, bool disabled) {
    items_.push_back(MenuItemState{name, name, visible, disabled, nullptr});
}

MenuItemState* PopupMenu::Find(const std::wstring& name) {
    for (auto& item : items_)
        if (item.name == name) return &item;
    return nullptr;
}

int PopupMenu::Popup(HWND owner, int x, int y, UINT flags) {
    UniqueMenu menu(CreatePopupMenu());
    if (!menu) return -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        const MenuItemState& item = items_[i];
        if (!item.visible) continue;
        if (item.name == L"-") {
            AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu.get(), MF_STRING | (item.disabled ? MF_GRAYED : 0), i + 1, item.caption.c_str());
        }
    }
    int chosen = (int)TrackPopupMenuEx(menu.get(), flags | TPM_RETURNCMD | TPM_NONOTIFY, x, y, owner, nullptr);
    if (chosen <= 0) return -1;
    size_t index = (size_t)chosen - 1;
    // The handler runs after the menu has closed, so it may show windows or end the program.
    if (index < items_.size() && items_[index].onSelect) {
        auto handler = items_[index].onSelect;
        handler();
    }
    return (int)index;
}
