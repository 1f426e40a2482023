#include "app/MainMenu.h"

#include <array>
#include <memory>
#include <vector>

#include "app/CloudPage.h"
#include "app/ExitPath.h"
#include "app/ServiceControls.h"
#include "log/LogBox.h"
#include "services/Probes.h"
#include "services/ServiceState.h"
#include "ui/PopupMenu.h"

namespace {

std::vector<MenuItemDesign> MainMenuDesign() {
    std::vector<MenuItemDesign> items = {
        {L"复制", MenuItemKind::Text, false},
        {L"复制分隔线", MenuItemKind::Separator, false},
        {L"打开云管理", MenuItemKind::Text, false},
    };
    // Each service's console item, named by the caption it starts with.
    for (const ServiceControls& service : ServiceControlTable)
        items.push_back({service.MenuItem, MenuItemKind::Text, true, true});
    items.push_back({L"退出分隔线", MenuItemKind::Separator});
    items.push_back({L"退出后台管理"});
    return items;
}

// The menu and its items, each looked up once by its form name.
struct MainMenuItems {
    MainMenuItems() {
        for (int index = 0; index < ServiceCount; ++index)
            consoles[index] = &popup.Require(ServiceControlTable[index].MenuItem);
    }

    PopupMenu popup{MainMenuDesign()};
    MenuItem& copy = popup.Require(L"复制");
    MenuItem& copySeparator = popup.Require(L"复制分隔线", MenuItemKind::Separator);
    MenuItem& cloud = popup.Require(L"打开云管理");
    // Each service's, in the table's order.
    std::array<MenuItem*, ServiceCount> consoles{};
    MenuItem& exit = popup.Require(L"退出后台管理");
};

std::unique_ptr<MainMenuItems> menu;

void SetCopyItemsVisible(bool visible) {
    menu->copy.visible = visible;
    menu->copySeparator.visible = visible;
}

}  // namespace

bool CreateMainMenu() {
    menu = std::make_unique<MainMenuItems>();
    menu->copy.onSelect = [] { CopyLogSelection(); };
    menu->cloud.onSelect = [] { OpenCloudPage(); };
    for (int index = 0; index < ServiceCount; ++index)
        menu->consoles[index]->onSelect = [index] { ToggleConsoleWindow(index); };
    menu->exit.onSelect = [] { ExitProgram(); };
    return menu->popup.Create();
}

void ShowTrayMenu(HWND owner, POINT at) {
    SetCopyItemsVisible(false);
    // The menu only closes on a click elsewhere when its owner is the foreground window.
    SetForegroundWindow(owner);
    menu->popup.Popup(owner, at.x - 5, at.y - 5, TPM_RIGHTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON);
}

void ShowLogBoxMenu(HWND owner) {
    SetCopyItemsVisible(true);
    menu->copy.disabled = LogSelectionLength() == 0;
    POINT pt;
    GetCursorPos(&pt);
    menu->popup.Popup(owner, pt.x + 3, pt.y + 3, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON);
}

void ApplyMenuState(const ControlOutputs& out) {
    if (!menu) return;
    menu->cloud.visible = out.cloudVisible;
    menu->cloud.disabled = out.cloudDisabled;
    for (int index = 0; index < ServiceCount; ++index) {
        const ServiceControls& service = ServiceControlTable[index];
        menu->consoles[index]->disabled = out.*service.ButtonDisabled;
        menu->consoles[index]->caption = out.*service.Caption;
    }
    menu->exit.disabled = false;
}

void LockMainMenu() {
    if (!menu) return;
    menu->cloud.disabled = true;
    for (MenuItem* item : menu->consoles) item->disabled = true;
    menu->exit.disabled = true;
}

PopupMenu& MainMenu() { return menu->popup; }
