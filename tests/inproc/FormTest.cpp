// The toolkit's form on its own: typed references to its controls, notifications back to their
// control, a creation that fails cleanly, and fonts replaced without a moment of a deleted font.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <string>
#include <vector>

#include "../../res/resource.h"
#include "support/ImageSize.h"
#include "ui/Form.h"
#include "ui/PictureButton.h"
#include "ui/TextControls.h"

namespace {

enum : int { IdButton = 3001, IdLabel, IdEdit, IdLog };

FormDesign TestDesign() {
    ControlDesign button{L"按钮", ControlKind::PictureButton, IdButton, 8, 8, 96, 32, L"按钮", L"", true, true, IDB_START};
    FormDesign f{L"VelmoBotRun.FormTest", L"form test", 320, 240, RGB(54, 74, 101), true, 0, {}};
    f.controls = {
        button,
        ControlDesign{L"标签", ControlKind::Label, IdLabel, 8, 48, 200, 24, L"标签"},
        ControlDesign{L"编辑框", ControlKind::Edit, IdEdit, 8, 80, 200, 32},
        ControlDesign{L"日志", ControlKind::RichEdit, IdLog, 8, 120, 200, 80},
    };
    return f;
}

struct ClassSearch {
    const wchar_t* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectOfClass(HWND w, LPARAM p) {
    auto* search = reinterpret_cast<ClassSearch*>(p);
    wchar_t name[64] = L"";
    GetClassNameW(w, name, 64);
    if (wcscmp(name, search->className) == 0) search->found.push_back(w);
    return TRUE;
}

std::vector<HWND> ThreadWindowsOfClass(const wchar_t* className) {
    ClassSearch search{className, {}};
    EnumThreadWindows(GetCurrentThreadId(), CollectOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Refuses the creation of the child window with the given id, as a system out of resources
// would, and notes what the form had made for its earlier controls at that moment.
struct RefusedChild {
    static int id;
    static Form* form;
    static HFONT buttonFont;
    static HBITMAP buttonPicture;
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
        if (code == HCBT_CREATEWND) {
            auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lp);
            if ((create->lpcs->style & WS_CHILD) && (INT_PTR)create->lpcs->hMenu == id) {
                PictureButton* button = form->Find<PictureButton>(L"按钮");
                buttonFont = reinterpret_cast<HFONT>(SendMessageW(button->Handle(), WM_GETFONT, 0, 0));
                buttonPicture = button->Picture();
                return 1;
            }
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
};
int RefusedChild::id = 0;
Form* RefusedChild::form = nullptr;
HFONT RefusedChild::buttonFont = nullptr;
HBITMAP RefusedChild::buttonPicture = nullptr;

// Creates form while the system refuses its child window with the given id; the hook goes with
// the creation.
bool CreateRefusingChild(Form& form, int id, bool visible) {
    RefusedChild::id = id;
    RefusedChild::form = &form;
    RefusedChild::buttonFont = nullptr;
    RefusedChild::buttonPicture = nullptr;
    HHOOK hook = SetWindowsHookExW(WH_CBT, RefusedChild::Hook, nullptr, GetCurrentThreadId());
    EXPECT_NE(hook, nullptr);
    const bool made = form.Create(nullptr, visible);
    if (hook) UnhookWindowsHookEx(hook);
    return made;
}

}  // namespace

TEST(FormTest, TypedReferencesReachTheDesignsControlsAndFollowAReplacedWindow) {
    Form form(TestDesign());
    PictureButton& button = form.Require<PictureButton>(L"按钮");
    EditBox& edit = form.Require<EditBox>(L"编辑框");
    RichEditBox& log = form.Require<RichEditBox>(L"日志");
    ASSERT_TRUE(form.Create(nullptr, false)) << testing::PrintToString(form.CreateError());
    EXPECT_EQ(form.CreateError(), L"");
    EXPECT_EQ(button.Handle(), GetDlgItem(form.Handle(), IdButton));
    EXPECT_EQ(edit.Handle(), GetDlgItem(form.Handle(), IdEdit));
    EXPECT_EQ(form.Find<PictureButton>(L"按钮"), &button);
    EXPECT_EQ(form.Find<EditBox>(L"按钮"), nullptr) << "another kind";
    EXPECT_EQ(form.Find(L"没有"), nullptr);

    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    SendMessageW(button.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1) << "the click came back to its button";

    // A window made like the log box takes its place: the reference reads the new handle.
    HWND old = log.Handle();
    HWND renewed = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, form.Handle(), nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(renewed, nullptr);
    log.ReplaceWindow(UniqueWindow(renewed));
    EXPECT_FALSE(IsWindow(old)) << "the control destroyed the window it owned";
    EXPECT_EQ(log.Handle(), renewed);
    EXPECT_EQ(form.Find(L"日志")->Handle(), renewed);
    form.Close();
    EXPECT_EQ(form.Handle(), nullptr);
    EXPECT_EQ(button.Handle(), nullptr) << "no handle kept of a destroyed window";
}

// The icons are the class's when the window is made at the DPI they were loaded for, so none is
// set on the window; a class that came without them leaves the window to set its own.
TEST(FormTest, AWindowShowsItsClasssIconsOrItsOwnAtItsDpi) {
    FormDesign withIcons = TestDesign();
    withIcons.iconId = IDI_APP;
    struct Case {
        const wchar_t* className;
        bool classFirstWithoutIcons;
    } cases[] = {{L"VelmoBotRun.FormTest.ClassIcons", false}, {L"VelmoBotRun.FormTest.OwnIcons", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.className)));
        withIcons.className = c.className;
        if (c.classFirstWithoutIcons) {
            FormDesign without = TestDesign();
            without.className = c.className;
            Form first(without);
            ASSERT_TRUE(first.Create(nullptr, false)) << testing::PrintToString(first.CreateError());
            first.Close();
        }
        Form form(withIcons);
        ASSERT_TRUE(form.Create(nullptr, false)) << testing::PrintToString(form.CreateError());
        HWND hwnd = form.Handle();
        EXPECT_EQ(IconSize(ShownIcon(hwnd, true)).cx, MulDiv(32, form.Dpi(), 96));
        EXPECT_EQ(IconSize(ShownIcon(hwnd, false)).cx, MulDiv(16, form.Dpi(), 96));
        const bool ownIcon = SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0) != 0;
        EXPECT_EQ(ownIcon, c.classFirstWithoutIcons);
        form.Close();
    }
}

// WM_NOTIFY goes back to the control that sent it, as WM_COMMAND does: the rich edit box hears
// its own right-button release, and nothing another control says.
TEST(FormTest, ANotificationComesBackToTheControlThatSentIt) {
    Form form(TestDesign());
    RichEditBox& log = form.Require<RichEditBox>(L"日志");
    EditBox& edit = form.Require<EditBox>(L"编辑框");
    ASSERT_TRUE(form.Create(nullptr, false)) << testing::PrintToString(form.CreateError());
    int releases = 0;
    log.onRightButtonUp = [&] { ++releases; };
    SendMessageW(log.Handle(), EM_SETEVENTMASK, 0, SendMessageW(log.Handle(), EM_GETEVENTMASK, 0, 0) | ENM_MOUSEEVENTS);

    struct Case {
        const char* what;
        UINT message;
        int releases;
    } cases[] = {
        {"the right button released", WM_RBUTTONUP, 1},
        {"the right button pressed", WM_RBUTTONDOWN, 0},
        {"the left button released", WM_LBUTTONUP, 0},
    };
    for (const Case& c : cases) {
        releases = 0;
        SendMessageW(log.Handle(), c.message, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(releases, c.releases) << c.what;
    }

    // The same notification from another control is not the box's.
    releases = 0;
    MSGFILTER filter{};
    filter.nmhdr.hwndFrom = edit.Handle();
    filter.nmhdr.idFrom = IdEdit;
    filter.nmhdr.code = EN_MSGFILTER;
    filter.msg = WM_RBUTTONUP;
    SendMessageW(form.Handle(), WM_NOTIFY, IdEdit, reinterpret_cast<LPARAM>(&filter));
    EXPECT_EQ(releases, 0);
    // From the box itself it is.
    filter.nmhdr.hwndFrom = log.Handle();
    filter.nmhdr.idFrom = IdLog;
    SendMessageW(form.Handle(), WM_NOTIFY, IdLog, reinterpret_cast<LPARAM>(&filter));
    EXPECT_EQ(releases, 1);
    form.Close();
}

TEST(FormTest, ANameMissingFromTheDesignFailsTheCreationNamingIt) {
    const struct {
        const char* what;
        bool wrongKind;
    } cases[] = {{"a misspelt name", false}, {"a control of another kind", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form form(TestDesign());
        bool created = false, destroyed = false;
        form.onCreated = [&] { created = true; };
        form.onDestroy = [&] { destroyed = true; };
        Control& missing = c.wrongKind ? static_cast<Control&>(form.Require<EditBox>(L"按钮"))
                                       : static_cast<Control&>(form.Require<PictureButton>(L"按钮x"));
        EXPECT_EQ(missing.Handle(), nullptr);
        missing.SetDisabled(true);  // a stand-in: nothing to change, nothing to crash on
        EXPECT_EQ(missing.Caption(), L"");
        EXPECT_FALSE(form.Create(nullptr, false));
        EXPECT_EQ(form.Handle(), nullptr);
        EXPECT_TRUE(ThreadWindowsOfClass(L"VelmoBotRun.FormTest").empty());
        EXPECT_FALSE(created);
        EXPECT_FALSE(destroyed);
        const std::wstring& error = form.CreateError();
        EXPECT_NE(error.find(c.wrongKind ? L"\"按钮\"" : L"\"按钮x\""), std::wstring::npos) << testing::PrintToString(error);
        EXPECT_NE(error.find(L"VelmoBotRun.FormTest"), std::wstring::npos) << testing::PrintToString(error);
    }
}

TEST(FormTest, AControlTheSystemRefusesFailsTheWindowWithNothingLeftBehind) {
    // Each control in turn is refused; the ones made before it had their font (and the button
    // its picture) by then, and lose them with the window.
    for (int refused : {IdLabel, IdEdit, IdLog}) {
        SCOPED_TRACE(refused);
        Form form(TestDesign());
        bool created = false, destroyed = false;
        form.onCreated = [&] { created = true; };
        form.onDestroy = [&] { destroyed = true; };
        const bool made = CreateRefusingChild(form, refused, false);

        EXPECT_FALSE(made);
        EXPECT_EQ(form.Handle(), nullptr);
        EXPECT_TRUE(ThreadWindowsOfClass(L"VelmoBotRun.FormTest").empty()) << "no window left";
        EXPECT_FALSE(created);
        EXPECT_FALSE(destroyed) << "no destroy handler for a window that never was";
        for (const wchar_t* name : {L"按钮", L"标签", L"编辑框", L"日志"})
            EXPECT_EQ(form.Find(name)->Handle(), nullptr) << testing::PrintToString(std::wstring(name));
        const std::wstring& error = form.CreateError();
        EXPECT_NE(error.find(L"could not be created"), std::wstring::npos) << testing::PrintToString(error);
        ASSERT_NE(RefusedChild::buttonFont, nullptr);
        ASSERT_NE(RefusedChild::buttonPicture, nullptr);
        EXPECT_EQ(GetObjectType(RefusedChild::buttonFont), 0u) << "the font was freed";
        EXPECT_EQ(GetObjectType(RefusedChild::buttonPicture), 0u) << "the picture was freed";
    }
}

namespace {

// The form's children from the top of the z-order down, which is a dialog's tab order.
std::vector<HWND> ChildrenInOrder(HWND form) {
    std::vector<HWND> children;
    for (HWND w = GetWindow(form, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) children.push_back(w);
    return children;
}

}  // namespace

// A control made after the window shows (so designed, or hidden at first): absent while the
// window is made and drawn, there (in its place in the tab order) by the time Create returns; a
// hidden form makes it at once.
TEST(FormTest, AControlHeldBackUntilTheWindowShowsKeepsItsPlaceInTheTabOrder) {
    for (int way = 0; way < 4; ++way) {
        const bool hiddenAtFirst = way >= 2, visible = way % 2 == 0;
        SCOPED_TRACE(std::string(hiddenAtFirst ? "designed hidden" : "designed to wait") + ", form " +
                     (visible ? "shown" : "hidden"));
        FormDesign design = TestDesign();
        // The edit box, between the label and the log.
        if (hiddenAtFirst)
            design.controls[2].visible = false;
        else
            design.controls[2].afterShown = true;
        Form form(design);
        EditBox& edit = form.Require<EditBox>(L"编辑框");
        bool editAtCreation = true, shownAtCreation = true, editWhenComplete = false, shownWhenComplete = false;
        form.onCreated = [&] {
            editAtCreation = edit.Handle() != nullptr;
            shownAtCreation = IsWindowVisible(form.Handle()) != FALSE;
        };
        form.onControlsCreated = [&] {
            editWhenComplete = edit.Handle() != nullptr;
            shownWhenComplete = IsWindowVisible(form.Handle()) != FALSE;
        };
        ASSERT_TRUE(form.Create(nullptr, visible)) << testing::PrintToString(form.CreateError());
        EXPECT_EQ(editAtCreation, !visible);
        EXPECT_FALSE(shownAtCreation);
        EXPECT_TRUE(editWhenComplete);
        EXPECT_EQ(shownWhenComplete, visible);
        std::vector<HWND> expected;
        for (const wchar_t* name : {L"按钮", L"标签", L"编辑框", L"日志"}) expected.push_back(form.Find(name)->Handle());
        EXPECT_EQ(ChildrenInOrder(form.Handle()), expected);
        form.Close();
    }
    // Refused, it fails the window as any control does, and takes the shown window with it.
    FormDesign design = TestDesign();
    design.controls[3].afterShown = true;
    Form held(design);
    bool complete = false, destroyed = false;
    held.onControlsCreated = [&] { complete = true; };
    held.onDestroy = [&] { destroyed = true; };
    const bool made = CreateRefusingChild(held, IdLog, true);
    EXPECT_FALSE(made);
    EXPECT_EQ(held.Handle(), nullptr);
    EXPECT_TRUE(ThreadWindowsOfClass(L"VelmoBotRun.FormTest").empty()) << "no window left";
    EXPECT_FALSE(complete);
    EXPECT_TRUE(destroyed) << "the window was made: its destroy handler undoes what its creation did";
    EXPECT_NE(held.CreateError().find(L"\"日志\""), std::wstring::npos) << testing::PrintToString(held.CreateError());
}

namespace {

// Watches the fonts an edit box is given: at each WM_SETFONT, whether the font it had until
// then still existed.
struct FontWatch {
    HFONT current = nullptr;
    int changes = 0;
    int oldFontGone = 0;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
        auto* self = reinterpret_cast<FontWatch*>(data);
        if (msg == WM_SETFONT) {
            ++self->changes;
            if (self->current && GetObjectType(self->current) != OBJ_FONT) ++self->oldFontGone;
            self->current = reinterpret_cast<HFONT>(wp);
        }
        return DefSubclassProc(hwnd, msg, wp, lp);
    }
};

}  // namespace

TEST(FormTest, ANewDpiGivesEachControlItsNewFontBeforeTheOldOneIsFreed) {
    Form form(TestDesign());
    EditBox& edit = form.Require<EditBox>(L"编辑框");
    ASSERT_TRUE(form.Create(nullptr, false));
    FontWatch watch;
    watch.current = reinterpret_cast<HFONT>(SendMessageW(edit.Handle(), WM_GETFONT, 0, 0));
    ASSERT_EQ(GetObjectType(watch.current), (DWORD)OBJ_FONT);
    ASSERT_TRUE(SetWindowSubclass(edit.Handle(), FontWatch::Proc, 1, reinterpret_cast<DWORD_PTR>(&watch)));
    for (UINT dpi : {144u, 192u, 96u}) {
        RECT r;
        GetWindowRect(form.Handle(), &r);
        SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r));
        LOGFONTW lf{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(edit.Handle(), WM_GETFONT, 0, 0)), sizeof lf, &lf);
        EXPECT_EQ(lf.lfHeight, -MulDiv(14, (int)dpi, 96)) << dpi;
    }
    RemoveWindowSubclass(edit.Handle(), FontWatch::Proc, 1);
    EXPECT_EQ(watch.changes, 3);
    EXPECT_EQ(watch.oldFontGone, 0) << "a control held a deleted font";
    EXPECT_EQ(GetObjectType(watch.current), (DWORD)OBJ_FONT);
    form.Close();
}
