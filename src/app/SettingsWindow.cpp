#include "app/SettingsWindow.h"

#include "../../res/resource.h"
#include "app/ApplySettings.h"
#include "app/SettingsWindowIds.h"
#include "config/AppConfig.h"
#include "config/PathChecks.h"
#include "config/SettingsBinding.h"
#include "services/ServiceState.h"
#include "services/Services.h"
#include "ui/DropTarget.h"
#include "ui/Form.h"

namespace {

const wchar_t* const kTitle = L"Velmo-Bot 后台服务管理设置";
const wchar_t* const kMirai = L"编辑框Mirai";
const wchar_t* const kVelmo = L"编辑框Velmo";
const wchar_t* const kWeb = L"编辑框Web";
const wchar_t* const kToggle = L"选择框自动启动";

// The labels are never addressed from outside; their ids only let the form colour them.
enum : int { IdLabel1 = 2011, IdLabel2, IdLabel3 };

Form* openForm = nullptr;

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
        edit(kMirai, IdEditMirai, 48),
        label(L"透明标签2", IdLabel2, 96, 344, L"Velmo 运行文件路径（可用相对路径或直接拖进文件）"),
        edit(kVelmo, IdEditVelmo, 128),
        label(L"透明标签3", IdLabel3, 176, 344, L"云管理地址（可选、例如  http://127.0.0.1:5700/）"),
        edit(kWeb, IdEditWeb, 208),
        toggle,
        button(L"按钮保存", IdButtonSave, 176, 320, 88, L"保存", L""),
        button(L"按钮取消", IdButtonCancel, 288, 320, 88, L"取消", L""),
    };
    return f;
}

// LoadConfig and SaveConfig go through the window's fields while it exists.
class WindowFields final : public SettingsFields {
public:
    explicit WindowFields(Form& form) : form_(form) {}

    AppConfig ReadFields() override {
        AppConfig c;
        c.MiraiPath = form_[kMirai].Text();
        c.VelmoPath = form_[kVelmo].Text();
        c.CloudUrl = form_[kWeb].Text();
        c.AutoVelmo = form_[kToggle].Checked();
        return c;
    }
    void FillFields(const AppConfig& c) override {
        form_[kMirai].SetText(c.MiraiPath);
        form_[kVelmo].SetText(c.VelmoPath);
        form_[kWeb].SetText(c.CloudUrl);
        form_[kToggle].SetChecked(c.AutoVelmo);
        UpdateAutoStartCaption();
    }

private:
    Form& form_;
};

// Every CR LF pair of the text as given goes; a lone CR or LF stays.
std::wstring RemoveLineBreaks(const std::wstring& text) {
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

void SetBoxText(const wchar_t* box, const std::wstring& text) {
    if (Form* f = SettingsForm()) (*f)[box].SetText(text);
}

void RegisterDrops(Form& form) {
    // A box whose registration fails simply takes no drops.
    for (const wchar_t* box : {kMirai, kVelmo, kWeb}) {
        DropHandler onText = [box](const std::wstring& text) { SetBoxText(box, RemoveLineBreaks(text)); };
        DropHandler onFiles;
        if (box != kWeb) onFiles = [box](const std::wstring& files) { SetBoxText(box, files); };
        RegisterDropTarget(form[box].Handle(), std::move(onText), std::move(onFiles));
    }
}

void RevokeDrops(Form& form) {
    for (const wchar_t* box : {kMirai, kVelmo, kWeb}) RevokeDropTarget(form[box].Handle());
}

// Every refusal of the window: a "保存失败" box owned by the window, which stays open.
void ShowSaveFailure(Form& form, const wchar_t* text) {
    MessageBoxW(form.Handle(), text, L"保存失败", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

void Save() {
    if (!ValidateSettings()) return;
    Form* f = SettingsForm();
    if (!f) return;
    if (SaveConfig())
        f->Close();
    else
        ShowSaveFailure(*f, L"无法写入配置文件 VelmoBotRun.ini");
}

void Cancel() {
    if (Form* f = SettingsForm()) f->Close();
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

Form* SettingsForm() { return openForm; }

void UpdateAutoStartCaption() {
    Form* f = SettingsForm();
    if (!f) return;
    Control& toggle = (*f)[kToggle];
    toggle.SetCaption(toggle.Tag() + L"（" + (toggle.Checked() ? L"开" : L"关") + L"）");
}

bool ValidateSettings() {
    Form* f = SettingsForm();
    if (!f) return false;
    // After the message the user goes on in the field that failed.
    auto fail = [f](const wchar_t* field, const wchar_t* text) {
        ShowSaveFailure(*f, text);
        SetFocus((*f)[field].Handle());
        return false;
    };
    // Each field loses its line breaks and is trimmed in place, then read back and checked.
    auto trimmed = [f](const wchar_t* name) {
        Control& box = (*f)[name];
        box.SetText(TrimBlanks(WithoutLineBreaks(box.Text())));
        return box.Text();
    };
    // A character the file cannot hold would come back as "?": refused, with its field focused.
    auto unstorable = [f, &fail](const wchar_t* name) {
        return !IniCanStore((*f)[name].Text()) &&
               !fail(name, L"设置中含有无法保存的字符（只能保存 GBK 字符）");
    };
    if (!FileExists(trimmed(kMirai))) return fail(kMirai, L"不存在 Mirai mcl 运行文件");
    if (unstorable(kMirai)) return false;
    if (!FileExists(trimmed(kVelmo))) return fail(kVelmo, L"不存在 Velmo 运行文件");
    if (unstorable(kVelmo)) return false;
    // The address is optional: empty (or blanks only, trimmed away) is stored as no address.
    std::wstring web = trimmed(kWeb);
    if (!web.empty() && LowerCase(web.substr(0, 4)) != L"http") return fail(kWeb, L"云管理地址必须是格式正确的网址");
    if (unstorable(kWeb)) return false;
    return true;
}

void OpenSettings(HWND owner) {
    if (IsServiceAlive(Slot(MiraiService)) || IsServiceAlive(Slot(VelmoService))) return;
    if (SettingsForm()) return;  // already open further up this thread's stack

    Form form(SettingsDesign());
    WindowFields fields(form);
    form[kToggle].onClick = [] { UpdateAutoStartCaption(); };
    form[L"按钮保存"].onClick = [] { Save(); };
    form[L"按钮取消"].onClick = [] { Cancel(); };
    form.onMessage = OnMessage;
    form.onCreated = [&form, &fields] {
        openForm = &form;
        SetOpenSettingsFields(&fields);
        RegisterDrops(form);
        SetIniPath();
        LoadConfig();
    };
    form.onDestroy = [&form] {
        RevokeDrops(form);
        SetOpenSettingsFields(nullptr);
        openForm = nullptr;
    };
    form.RunModal(owner);
    ApplySettings();
}
