#include "app/SettingsWindow.h"

#include <array>
#include <vector>

#include "../../res/resource.h"
#include "app/ApplySettings.h"
#include "app/ServiceControls.h"
#include "app/SettingsWindowIds.h"
#include "config/AppConfig.h"
#include "config/PathChecks.h"
#include "config/SettingsBinding.h"
#include "services/Probes.h"
#include "services/ServiceState.h"
#include "ui/DropTarget.h"
#include "ui/Form.h"
#include "ui/PictureButton.h"
#include "ui/TextControls.h"

namespace {

const wchar_t* const kTitle = L"Velmo-Bot 后台服务管理设置";
const wchar_t* const kWeb = L"编辑框Web";
const wchar_t* const kToggle = L"选择框自动启动";

// The labels are never addressed from outside; their ids only let the form colour them.
enum : int { IdLabel1 = 2011, IdLabel2, IdLabel3 };

FormDesign SettingsDesign() {
    auto label = [](const wchar_t* name, int id, int y, int width, const wchar_t* text) {
        return ControlDesign{name, ControlKind::Label, id, 16, y, width, 24, text};
    };
    auto edit = [](const wchar_t* name, int id, int y) {
        return ControlDesign{name, ControlKind::Edit, id, 16, y, 360, 32};
    };
    auto button = [](const wchar_t* name, int id, int x, int y, int width, const wchar_t* caption,
                     const wchar_t* tag) {
        ControlDesign d{name, ControlKind::PictureButton, id, x, y, width, 32, caption, tag};
        d.font.pixelHeight = 16;
        return d;
    };
    ControlDesign toggle = button(kToggle, IdToggleAutoStart, 16, 264, 250, L"启动时自动启动 Velmo （关）",
                                  L"启动时自动启动 Velmo ");
    toggle.checkMode = true;
    toggle.look = ButtonLook{{RGB(168, 168, 168), RGB(45, 63, 85)},
                             {RGB(250, 250, 250), RGB(55, 102, 149)},
                             {RGB(255, 255, 255), RGB(62, 84, 115)}};
    FormDesign f{L"VelmoBotRun.Settings", kTitle, 400, 396, RGB(54, 74, 101), false, IDI_APP, {}};
    f.controls = {
        label(L"透明标签1", IdLabel1, 16, 360, L"Mirai mcl 运行文件路径（可用相对路径或直接拖进文件）"),
        edit(ServiceControlTable[MiraiService].RunFileBox, IdEditMirai, 48),
        label(L"透明标签2", IdLabel2, 96, 344, L"Velmo 运行文件路径（可用相对路径或直接拖进文件）"),
        edit(ServiceControlTable[VelmoService].RunFileBox, IdEditVelmo, 128),
        label(L"透明标签3", IdLabel3, 176, 344, L"云管理地址（可选、例如  http://127.0.0.1:5700/）"),
        edit(kWeb, IdEditWeb, 208),
        toggle,
        button(L"按钮保存", IdButtonSave, 176, 320, 88, L"保存", L""),
        button(L"按钮取消", IdButtonCancel, 288, 320, 88, L"取消", L""),
    };
    return f;
}

// The settings window's form and its controls, each looked up once by its form name.
struct SettingsWindow {
    SettingsWindow() : form(SettingsDesign()) {
        for (int index = 0; index < ServiceCount; ++index)
            runFileBoxes[index] = &form.Require<EditBox>(ServiceControlTable[index].RunFileBox);
    }

    Form form;
    // Each service's, in the table's order.
    std::array<EditBox*, ServiceCount> runFileBoxes{};
    EditBox& webBox = form.Require<EditBox>(kWeb);
    PictureButton& autoStartToggle = form.Require<PictureButton>(kToggle);
    PictureButton& saveButton = form.Require<PictureButton>(L"按钮保存");
    PictureButton& cancelButton = form.Require<PictureButton>(L"按钮取消");
};

SettingsWindow* openWindow = nullptr;

// The toggle's caption from its tag and checked state: tag + "（开）" or tag + "（关）".
void UpdateAutoStartCaption(PictureButton& toggle) {
    toggle.SetCaption(toggle.Tag() + L"（" + (toggle.Checked() ? L"开" : L"关") + L"）");
}

// LoadConfig and SaveConfig go through the window's fields while it exists.
class WindowFields final : public SettingsFields {
public:
    explicit WindowFields(SettingsWindow& window) : w_(window) {}

    AppConfig ReadFields() override {
        AppConfig c;
        for (int index = 0; index < ServiceCount; ++index)
            c.*ServiceTable[index].RunFile.Path = w_.runFileBoxes[index]->Text();
        c.CloudUrl = w_.webBox.Text();
        c.AutoVelmo = w_.autoStartToggle.Checked();
        return c;
    }
    void FillFields(const AppConfig& c) override {
        for (int index = 0; index < ServiceCount; ++index)
            w_.runFileBoxes[index]->SetText(c.*ServiceTable[index].RunFile.Path);
        w_.webBox.SetText(c.CloudUrl);
        w_.autoStartToggle.SetChecked(c.AutoVelmo);
        UpdateAutoStartCaption(w_.autoStartToggle);
    }

private:
    SettingsWindow& w_;
};

// Every CR LF pair of the text as given goes; a lone CR or LF stays.
std::wstring WithoutCrLfPairs(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// The drop targets live from the window's creation to its destruction, within the window's
// life: the handlers may hold its boxes.
// The boxes that take drops: each run file's, then the address's.
std::vector<EditBox*> DropBoxes(SettingsWindow& w) {
    std::vector<EditBox*> boxes(w.runFileBoxes.begin(), w.runFileBoxes.end());
    boxes.push_back(&w.webBox);
    return boxes;
}

void RegisterDrops(SettingsWindow& w) {
    // A box whose registration fails simply takes no drops.
    for (EditBox* box : DropBoxes(w)) {
        DropHandler onText = [box](const std::wstring& text) { box->SetText(WithoutCrLfPairs(text)); };
        DropHandler onFiles;
        if (box != &w.webBox) onFiles = [box](const std::wstring& files) { box->SetText(files); };
        RegisterDropTarget(box->Handle(), std::move(onText), std::move(onFiles));
    }
}

void RevokeDrops(SettingsWindow& w) {
    for (EditBox* box : DropBoxes(w)) RevokeDropTarget(box->Handle());
}

// Every refusal of the window: a "保存失败" box owned by the window, which stays open.
void ShowSaveFailure(Form& form, const wchar_t* text) {
    MessageBoxW(form.Handle(), text, L"保存失败", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

// Removes line breaks, trims and checks each service's run file, in the table's order, then the
// address, each also for characters the INI file cannot hold; the first failure is shown in a
// message box owned by the window and gives false.
bool ValidateSettings(SettingsWindow& w) {
    // After the message the user goes on in the field that failed.
    auto fail = [&w](EditBox& field, const wchar_t* text) {
        ShowSaveFailure(w.form, text);
        SetFocus(field.Handle());
        return false;
    };
    // Each field loses its line breaks and is trimmed in place, then read back and checked.
    auto trimmed = [](EditBox& box) {
        box.SetText(TrimBlanks(WithoutCrOrLf(box.Text())));
        return box.Text();
    };
    // A character the file cannot hold would come back as "?": refused, with its field focused.
    auto unstorable = [&fail](EditBox& box) {
        return !IniCanStore(box.Text()) && !fail(box, L"设置中含有无法保存的字符（只能保存 GBK 字符）");
    };
    for (int index = 0; index < ServiceCount; ++index) {
        EditBox& box = *w.runFileBoxes[index];
        const std::wstring missing = L"不存在 " + std::wstring(ServiceControlTable[index].RunFileTitle) + L" 运行文件";
        if (!FileExists(trimmed(box))) return fail(box, missing.c_str());
        if (unstorable(box)) return false;
    }
    // The address is optional: empty (or blanks only, trimmed away) is stored as no address. Any
    // other is one 云管理 will open.
    std::wstring web = trimmed(w.webBox);
    if (!web.empty() && !IsWebAddress(web)) return fail(w.webBox, L"云管理地址必须是格式正确的网址");
    if (unstorable(w.webBox)) return false;
    return true;
}

void Save() {
    SettingsWindow* w = openWindow;
    if (!w || !ValidateSettings(*w)) return;
    if (SaveConfig())
        w->form.Close();
    else
        ShowSaveFailure(w->form, L"无法写入配置文件 VelmoBotRun.ini");
}

void Cancel() {
    if (openWindow) openWindow->form.Close();
}

bool OnMessage(UINT msg, WPARAM wp, LPARAM, LRESULT* result) {
    // The dialog keys: the modal loop's IsDialogMessage turns Enter into IDOK and Escape into
    // IDCANCEL. No control of the form has either id.
    if (msg != WM_COMMAND || HIWORD(wp) != BN_CLICKED) return false;
    if (LOWORD(wp) == IDOK) Save();
    else if (LOWORD(wp) == IDCANCEL) Cancel();
    else return false;
    *result = 0;
    return true;
}

}  // namespace

Form* SettingsForm() { return openWindow ? &openWindow->form : nullptr; }

void OpenSettings(HWND owner) {
    if (AnyServiceAlive()) return;
    if (SettingsForm()) return;  // already open further up this thread's stack

    SettingsWindow w;
    WindowFields fields(w);
    w.autoStartToggle.onClick = [&w] { UpdateAutoStartCaption(w.autoStartToggle); };
    w.saveButton.onClick = [] { Save(); };
    w.cancelButton.onClick = [] { Cancel(); };
    w.form.onMessage = OnMessage;
    w.form.onCreated = [&w, &fields] {
        openWindow = &w;
        SetOpenSettingsFields(&fields);
        RegisterDrops(w);
        SetIniPath();
        LoadConfig();
    };
    w.form.onDestroy = [&w] {
        RevokeDrops(w);
        SetOpenSettingsFields(nullptr);
        openWindow = nullptr;
    };
    w.form.RunModal(owner);
    ApplySettings();
}
