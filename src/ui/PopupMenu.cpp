#include "ui/PopupMenu.h"

#include "base/UniqueHandle.h"

PopupMenu::PopupMenu(const std::vector<MenuItemDesign>& design) {
    items_.reserve(design.size());
    for (const MenuItemDesign& d : design)
        items_.push_back(MenuItem{d.name, d.kind, d.kind == MenuItemKind::Text ? d.name : L"", d.visible, d.disabled,
                                  nullptr});
}

MenuItem& PopupMenu::Require(const wchar_t* name, MenuItemKind kind) {
    MenuItem* item = Find(name);
    if (item && item->kind == kind) return *item;
    missing_.push_back(name);
    standIns_.push_back(std::make_unique<MenuItem>(MenuItem{name, kind, name, false, true, nullptr}));
    return *standIns_.back();
}

bool PopupMenu::Create() {
    createError_.clear();
    created_ = missing_.empty();
    if (!created_) {
        createError_ = L"The menu has no item named";
        for (const std::wstring& name : missing_) createError_ += L" \"" + name + L"\"";
        createError_ += L" of the kind asked for.";
        OutputDebugStringW((L"VelmoBotRun: " + createError_ + L"\n").c_str());
    }
    return created_;
}

MenuItem* PopupMenu::Find(const std::wstring& name) {
    for (auto& item : items_)
        if (item.name == name) return &item;
    return nullptr;
}

int PopupMenu::Popup(HWND owner, int x, int y, UINT flags) {
    if (!created_) return -1;
    UniqueMenu menu(CreatePopupMenu());
    if (!menu) return -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        const MenuItem& item = items_[i];
        if (!item.visible) continue;
        if (item.kind == MenuItemKind::Separator) {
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
