// The OLE drop target on a plain edit window: what it takes from the dropped data, the effect it
// shows while dragging, and its registration with OLE.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "inproc/TestDataObject.h"
#include "ui/DropTarget.h"

using uitest::TestDataObject;

namespace {

class DropTargetTest : public testing::Test {
protected:
    void SetUp() override {
        edit_ = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPED, 0, 0, 200, 30, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(edit_, nullptr);
    }
    void TearDown() override {
        RevokeDropTarget(edit_);
        DestroyWindow(edit_);
    }
    bool Register(bool takeFiles) {
        DropHandler onFiles;
        if (takeFiles) onFiles = [this](const std::wstring& t) { events_.push_back(L"files:" + t); };
        return RegisterDropTarget(
            edit_, [this](const std::wstring& t) { events_.push_back(L"text:" + t); }, onFiles);
    }

    HWND edit_ = nullptr;
    std::vector<std::wstring> events_;
};

struct DropCase {
    const char* name;
    std::function<void(TestDataObject&)> fill;
    bool takeFiles;
    DWORD allowed;
    DWORD effect;             // shown while dragging and returned by the drop
    const wchar_t* delivered;  // "text:..." or "files:...", null when nothing is reported
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

const DWORD kCopyMove = DROPEFFECT_COPY | DROPEFFECT_MOVE;

const DropCase kCases[] = {
    {"OneFileIsItsPath", [](TestDataObject& d) { d.AddFiles({L"C:\\机器人\\mcl.cmd"}); }, true, kCopyMove,
     DROPEFFECT_COPY, L"files:C:\\机器人\\mcl.cmd"},
    {"SeveralFilesEachEndWithCrLfInDropOrder",
     [](TestDataObject& d) { d.AddFiles({L"C:\\z.txt", L"C:\\a.txt", L"D:\\m\\n.exe"}); }, true, kCopyMove,
     DROPEFFECT_COPY, L"files:C:\\z.txt\r\nC:\\a.txt\r\nD:\\m\\n.exe\r\n"},
    {"UnicodeTextAsItIs", [](TestDataObject& d) { d.AddUnicodeText(L"第一行\r\n第二行"); }, true, kCopyMove,
     DROPEFFECT_COPY, L"text:第一行\r\n第二行"},
    {"AnsiTextWhenNoUnicode", [](TestDataObject& d) { d.AddAnsiText("line1\r\nline2"); }, true, DROPEFFECT_COPY,
     DROPEFFECT_COPY, L"text:line1\r\nline2"},
    {"UnicodeTextPreferredToAnsi",
     [](TestDataObject& d) { d.AddAnsiText("ansi").AddUnicodeText(L"unicode"); }, true, kCopyMove,
     DROPEFFECT_COPY, L"text:unicode"},
    {"TextWithHtmlFormatIgnored",
     [](TestDataObject& d) { d.AddUnicodeText(L"C:\\x").AddNamed(L"HTML Format", "<b>C:\\x</b>"); }, true,
     kCopyMove, DROPEFFECT_NONE, nullptr},
    {"AnsiTextWithHtmlFormatIgnored",
     [](TestDataObject& d) { d.AddNamed(L"HTML Format", "<i>x</i>").AddAnsiText("x"); }, true, kCopyMove,
     DROPEFFECT_NONE, nullptr},
    {"FilesWithoutFileHandlerDoNothing", [](TestDataObject& d) { d.AddFiles({L"C:\\a.txt"}); }, false,
     kCopyMove, DROPEFFECT_NONE, nullptr},
    {"FilesWithTextStillFilesWithoutFileHandler",
     [](TestDataObject& d) { d.AddFiles({L"C:\\a.txt"}).AddUnicodeText(L"C:\\a.txt"); }, false, kCopyMove,
     DROPEFFECT_NONE, nullptr},
    {"TextWithoutFileHandlerTaken", [](TestDataObject& d) { d.AddUnicodeText(L"http://x/"); }, false, kCopyMove,
     DROPEFFECT_COPY, L"text:http://x/"},
    {"OtherFormatsOnlyDoNothing", [](TestDataObject& d) { d.AddNamed(L"Rich Text Format", "{\\rtf1 x}"); }, true,
     kCopyMove, DROPEFFECT_NONE, nullptr},
    {"SourceThatOnlyMovesGetsNoDrop", [](TestDataObject& d) { d.AddUnicodeText(L"x"); }, true, DROPEFFECT_MOVE,
     DROPEFFECT_NONE, nullptr},
};

class DropCaseTest : public DropTargetTest, public testing::WithParamInterface<DropCase> {};

TEST_P(DropCaseTest, EffectAndDeliveredText) {
    const DropCase& c = GetParam();
    ASSERT_TRUE(Register(c.takeFiles));
    IDropTarget* target = RegisteredDropTarget(edit_);
    ASSERT_NE(target, nullptr);
    TestDataObject data;
    c.fill(data);
    POINTL pt{10, 10};

    DWORD effect = c.allowed;
    EXPECT_EQ(target->DragEnter(&data, MK_LBUTTON, pt, &effect), S_OK);
    EXPECT_EQ(effect, c.effect) << "entering";
    effect = c.allowed;
    EXPECT_EQ(target->DragOver(MK_LBUTTON, pt, &effect), S_OK);
    EXPECT_EQ(effect, c.effect) << "over";
    EXPECT_TRUE(events_.empty()) << "nothing is delivered before the drop";

    effect = c.allowed;
    EXPECT_EQ(target->Drop(&data, 0, pt, &effect), S_OK);
    EXPECT_EQ(effect, c.effect) << "dropped";
    std::vector<std::wstring> expected;
    if (c.delivered) expected.push_back(c.delivered);
    EXPECT_EQ(events_, expected);
    EXPECT_EQ(data.References(), 1u) << "the target keeps no reference to the data";
}

INSTANTIATE_TEST_SUITE_P(Drops, DropCaseTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DropCase>& i) { return std::string(i.param.name); });

TEST_F(DropTargetTest, DragLeaveThenOverShowsNoDrop) {
    ASSERT_TRUE(Register(true));
    IDropTarget* target = RegisteredDropTarget(edit_);
    ASSERT_NE(target, nullptr);
    TestDataObject data;
    data.AddUnicodeText(L"x");
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(&data, MK_LBUTTON, {0, 0}, &effect);
    ASSERT_EQ(effect, DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(target->DragLeave(), S_OK);
    effect = DROPEFFECT_COPY;
    target->DragOver(MK_LBUTTON, {0, 0}, &effect);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    EXPECT_TRUE(events_.empty());
}

TEST_F(DropTargetTest, RegisteredWithOleAndReleasedWhenRevoked) {
    ASSERT_TRUE(Register(true));
    IDropTarget* target = RegisteredDropTarget(edit_);
    ASSERT_NE(target, nullptr);

    void* same = nullptr;
    ASSERT_EQ(target->QueryInterface(IID_IDropTarget, &same), S_OK);
    EXPECT_EQ(same, target);
    target->Release();
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(target->QueryInterface(IID_IDataObject, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // OLE holds the registration: a second one on the same window is refused.
    EXPECT_EQ(RegisterDragDrop(edit_, target), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_FALSE(Register(true)) << "one target per window";

    target->AddRef();
    RevokeDropTarget(edit_);
    EXPECT_EQ(RegisteredDropTarget(edit_), nullptr);
    EXPECT_EQ(RevokeDragDrop(edit_), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(target->Release(), 0u) << "every other reference was given back";

    EXPECT_TRUE(Register(false)) << "the window takes a new target after the revoke";
}

}  // namespace
