#include "app/MainMenu.h"

#include <memory>
#include <vector>

#include "app/CloudPage.h"
#include "app/ExitPath.h"
#include "log/LogBox.h"
#include "services/Probes.h"
#include "services/ServiceState.h"
#include "ui/PopupMenu.h"

namespace {

std::vector<MenuItemDesign> MainMenuDesign() {
    return {
        {L"复制", MenuItemKind::Text, false},
        {L"复制分隔线", MenuItemKind::Separator, false},
        {L"打开云管理", MenuItemKind::Text, false},
        {L"显示 Mirai", MenuItemKind::Text, true, true},
        {L"显示 Velmo", MenuItemKind::Text, true, true},
        {L"退出分隔线", MenuItemKind::Separator},
        {L"退出后台管理"},
    };
}

// The menu and its items, each looked up once by its form name.
struct MainMenuItems {
    PopupMenu popup{MainMenuDesign()};
    MenuItem& copy = popup.Require(L"复制");
    MenuItem& copySeparator = popup.Require(L"复制分隔线", MenuItemKind::Separator);
    MenuItem& cloud = popup.Require(L"打开云管理");
    MenuItem& mirai = popup.Require(L"显示 Mirai");
    MenuItem& velmo = popup.Require(L"显示 Velmo");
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
    menu->mirai.onSelect = [] { ToggleConsoleWindow(MiraiService); };
    menu->velmo.onSelect = [] { ToggleConsoleWindow(VelmoService); };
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
    menu->mirai.disabled = out.miraiDisabled;
    menu->mirai.caption = out.miraiCaption;
    menu->velmo.disabled = out.velmoDisabled;
    menu->velmo.caption = out.velmoCaption;
    menu->exit.disabled = false;
}

void LockMainMenu() {
    if (!menu) return;
    for (MenuItem* item : {&menu->cloud, &menu->mirai, &menu->velmo, &menu->exit}) item->disabled = true;
}

PopupMenu& MainMenu() { return menu->popup; }
