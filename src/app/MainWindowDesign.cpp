#include "app/MainWindowDesign.h"

#include "../../res/resource.h"
#include "app/MainWindowIds.h"

const wchar_t* const kMainTitle = L"Velmo-Bot 后台服务管理";

FormDesign MainWindowDesign(const wchar_t* className) {
    auto button = [](const wchar_t* name, int id, int x, int y, int w, const wchar_t* caption, bool visible,
                     bool enabled, int picture, const wchar_t* tag = L"") {
        ControlDesign d{name, ControlKind::PictureButton, id, x, y, w, 32, caption, tag, visible, enabled, picture};
        d.font.pixelHeight = 16;
        return d;
    };
    FormDesign f{className, kMainTitle, 390, 534, RGB(54, 74, 101), true, IDI_APP, {}};
    f.controls = {
        button(L"按钮启动", IdButtonStart, 16, 16, 72, L"启动", true, false, IDB_START),
        button(L"按钮停止", IdButtonStop, 104, 16, 72, L"停止", true, false, IDB_STOP),
        button(L"按钮云管理", IdButtonCloud, 192, 16, 88, L"云管理", false, false, IDB_CLOUD),
        button(L"按钮Mirai", IdButtonMirai, 16, 64, 160, L"显示 Mirai", true, false, IDB_CONSOLE, L" Mirai"),
        button(L"按钮Velmo", IdButtonVelmo, 192, 64, 176, L"显示 Velmo", true, false, IDB_CONSOLE, L" Velmo"),
        button(L"按钮设置", IdButtonSettings, 296, 16, 72, L"设置", true, true, IDB_SETTINGS),
        ControlDesign{L"编辑框日志", ControlKind::RichEdit, IdLogBox, 16, 112, 352, 352},
    };
    f.controls.back().afterShown = true;
    f.heightOnceMade = 512;
    return f;
}
