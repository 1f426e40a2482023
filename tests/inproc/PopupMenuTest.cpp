// The toolkit's popup menu on its own: typed references to its items, looked up once, and a
// creation that fails naming an item the design lacks.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ui/PopupMenu.h"

namespace {

std::vector<MenuItemDesign> TestMenuDesign() {
    return {
        {L"复制", MenuItemKind::Text, false},
        {L"分隔线", MenuItemKind::Separator},
        {L"退出", MenuItemKind::Text, true, true},
    };
}

}  // namespace

TEST(PopupMenuTest, TypedReferencesReachTheItemsOfTheDesign) {
    PopupMenu menu(TestMenuDesign());
    // The reference is taken before Create, and Find later returns this same object, so Require
    // hands back the design's own item and not a copy.
    MenuItem& copy = menu.Require(L"复制");
    MenuItem& separator = menu.Require(L"分隔线", MenuItemKind::Separator);
    MenuItem& exit = menu.Require(L"退出");
    ASSERT_TRUE(menu.Create()) << testing::PrintToString(menu.CreateError());
    EXPECT_EQ(menu.CreateError(), L"");
    EXPECT_EQ(&copy, menu.Find(L"复制"));
    EXPECT_EQ(&separator, menu.Find(L"分隔线"));
    EXPECT_EQ(&exit, menu.Find(L"退出"));
    EXPECT_EQ(copy.caption, L"复制");
    EXPECT_FALSE(copy.visible);
    EXPECT_TRUE(exit.disabled);
    EXPECT_EQ(separator.kind, MenuItemKind::Separator);
}

TEST(PopupMenuTest, ANameMissingFromTheDesignFailsTheCreationNamingIt) {
    // One case gives a caption the design lacks; the other two give a caption it has with the
    // wrong kind. So a lookup must match both name and kind.
    const struct {
        const char* what;
        const wchar_t* name;
        MenuItemKind kind;
    } cases[] = {
        {"a misspelt caption", L"复制x", MenuItemKind::Text},
        {"a separator asked for as a text item", L"分隔线", MenuItemKind::Text},
        {"a text item asked for as a separator", L"退出", MenuItemKind::Separator},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PopupMenu menu(TestMenuDesign());
        menu.Require(L"复制");
        // Require still returns a usable reference for an unmatched request. Writing to it and
        // setting its onSelect must leave the menu unaffected, and the callback never runs.
        MenuItem& missing = menu.Require(c.name, c.kind);
        bool ran = false;
        missing.onSelect = [&] { ran = true; };
        missing.visible = true;  // a stand-in: nothing to change, nothing to crash on
        EXPECT_NE(&missing, menu.Find(c.name)) << "a stand-in, not an item of the design";
        EXPECT_FALSE(menu.Create());
        const std::wstring& error = menu.CreateError();
        EXPECT_NE(error.find(L"\"" + std::wstring(c.name) + L"\""), std::wstring::npos)
            << testing::PrintToString(error);
        // The error names only the request that failed to match, not every required item.
        EXPECT_EQ(error.find(L"\"复制\""), std::wstring::npos) << "only the missing one is named";
        EXPECT_EQ(menu.Popup(nullptr, 0, 0, 0), -1) << "a menu that failed its creation never pops up";
        EXPECT_FALSE(ran);
    }
}
