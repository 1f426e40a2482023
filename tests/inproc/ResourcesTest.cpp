// What Windows tools and high-DPI screens see of the executable: the icon's sizes, the button art
// chosen for a DPI, the version resource and the manifest. (The icons the windows and the tray
// load for a DPI: MainWindowTest.)
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../../res/resource.h"
#include "app/MainWindow.h"
#include "config/PathChecks.h"
#include "support/ImageSize.h"
#include "ui/DpiImages.h"

namespace {

#pragma pack(push, 2)
// One entry of an icon group resource. Packing to 2 bytes keeps the struct at 14 bytes, with id
// directly after the DWORD as it is stored in the resource. With default alignment it would be 16
// bytes, and every entry after the first would be read at the wrong offset.
struct GroupIconEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// Mean alpha of a 32-bit picture: the share of the square the shape covers.
double Coverage(HBITMAP bmp) {
    DIBSECTION dib{};
    // Returns -1 unless the bitmap is a 32-bit DIB section, because only then does bmBits point at
    // pixels that carry alpha in every fourth byte.
    if (GetObjectW(bmp, sizeof dib, &dib) != sizeof dib || dib.dsBm.bmBitsPixel != 32) return -1;
    const BYTE* px = static_cast<const BYTE*>(dib.dsBm.bmBits);
    double sum = 0;
    const LONG n = dib.dsBm.bmWidth * dib.dsBm.bmHeight;
    // Byte 3 of each 4-byte pixel is alpha. A 26 by 26 picture that is half opaque gives about 338
    // × 255 / 676 / 255 = 0.5.
    for (LONG i = 0; i < n; ++i) sum += px[i * 4 + 3];
    return sum / n / 255.0;
}

std::wstring VersionString(const std::vector<BYTE>& block, const wchar_t* language, const wchar_t* key) {
    wchar_t path[96];
    // Builds a query path such as \StringFileInfo\040904b0\FileDescription from the language block
    // and the key.
    swprintf(path, 96, L"\\StringFileInfo\\%ls\\%ls", language, key);
    void* value = nullptr;
    UINT length = 0;
    // A missing key becomes readable text, so a failing expectation prints it instead of
    // dereferencing null.
    if (!VerQueryValueW(block.data(), path, &value, &length) || !value) return L"(missing)";
    return static_cast<const wchar_t*>(value);
}

}  // namespace

TEST(Resources, IconHoldsEverySizeFromSmallIconsToExplorersLargeView) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HRSRC group = FindResourceW(instance, MAKEINTRESOURCEW(IDI_APP), MAKEINTRESOURCEW(14 /* RT_GROUP_ICON */));
    ASSERT_NE(group, nullptr);
    auto* dir = static_cast<BYTE*>(LockResource(LoadResource(instance, group)));
    ASSERT_NE(dir, nullptr);
    // An icon group starts with three WORDs (reserved, type, count), so the count sits at byte 4
    // and the entries begin at byte 6.
    WORD count = *reinterpret_cast<const WORD*>(dir + 4);
    auto* entries = reinterpret_cast<const GroupIconEntry*>(dir + 6);
    std::set<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        // A width byte can only hold up to 255, so the entry stores 0 for a 256-pixel image.
        int size = entries[i].width ? entries[i].width : 256;
        sizes.insert(size);
        // Each entry is a real image of that size, the 256-pixel PNG included.
        HRSRC image = FindResourceW(instance, MAKEINTRESOURCEW(entries[i].id), MAKEINTRESOURCEW(3 /* RT_ICON */));
        ASSERT_NE(image, nullptr) << size;
        UniqueIcon icon(CreateIconFromResourceEx(static_cast<BYTE*>(LockResource(LoadResource(instance, image))),
                                                 SizeofResource(instance, image), TRUE, 0x00030000, 0, 0,
                                                 LR_DEFAULTCOLOR));
        SIZE s = IconSize(icon.get());
        EXPECT_EQ(s.cx, size);
        EXPECT_EQ(s.cy, size);
    }
    // The set counts each size once, so repeated entries of one size cannot hide a missing size.
    EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));
}

TEST(Resources, ButtonArtForADpiIsTheSmallestNotSmallerThanThePictureOnScreen) {
    struct Case {
        UINT dpi;
        // art is the index of the art variant, artPixels its size and onScreen the picture's size
        // for a 26-pixel base. At 120 DPI, 26 × 120 / 96 = 32.5 rounds to 33, and the smallest art
        // not smaller than that is 39, index 1. At 288 DPI, 78 is larger than the largest art, 52,
        // so the 52-pixel art is scaled up.
        int art, artPixels, onScreen;
    } cases[] = {{96, 0, 26, 26},  {120, 1, 39, 33}, {144, 1, 39, 39},
                 {168, 2, 52, 46}, {192, 2, 52, 52}, {288, 2, 52, 78}};
    for (const Case& c : cases) {
        int artPixels = 0;
        EXPECT_EQ(PictureArtFor(26, c.dpi, &artPixels), c.art) << c.dpi;
        EXPECT_EQ(artPixels, c.artPixels) << c.dpi;
        for (int id : {IDB_START, IDB_STOP, IDB_CLOUD, IDB_CONSOLE, IDB_SETTINGS}) {
            UniqueBitmap picture = LoadPictureForDpi(id, 26, c.dpi);
            SIZE s = BitmapSize(picture.get());
            EXPECT_EQ(s.cx, c.onScreen) << id << " at " << c.dpi;
            EXPECT_EQ(s.cy, c.onScreen) << id << " at " << c.dpi;
            // Scaled or not, the picture covers the same share of its square as its art does.
            UniqueBitmap art(static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr),
                                                             MAKEINTRESOURCEW(id + c.art * kPictureArtIdStep),
                                                             IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
            ASSERT_EQ(BitmapSize(art.get()).cx, c.artPixels) << id;
            // A 0.02 tolerance allows for scaling to resample the edges of the shape.
            EXPECT_NEAR(Coverage(picture.get()), Coverage(art.get()), 0.02)
                << id << " at " << c.dpi;
        }
    }
}

TEST(Resources, ExecutableDescribesItselfInChineseAndEnglishAndRunsAsInvoker) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    std::vector<BYTE> block(GetFileVersionInfoSizeW(path, &ignored));
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, (DWORD)block.size(), block.data()));
    const std::wstring version = VersionText();
    struct Case {
        const wchar_t* language;
        const wchar_t* description;
        const wchar_t* makers;  // as the banner and the README name them
    } cases[] = {{L"080404b0", L"Velmo-Bot 后台服务管理", L"VelmoBotRun 项目的开发者"},
                 {L"040904b0", L"Velmo-Bot background service manager", L"the developers of the VelmoBotRun project"}};
    for (const Case& c : cases) {
        EXPECT_EQ(VersionString(block, c.language, L"FileDescription"), c.description);
        // Compared in lower case, so CompanyName may differ from the makers' name only in case.
        EXPECT_EQ(LowerCase(VersionString(block, c.language, L"CompanyName")), LowerCase(c.makers));
        EXPECT_NE(VersionString(block, c.language, L"LegalCopyright").find(c.makers), std::wstring::npos);
        EXPECT_NE(VersionString(block, c.language, L"ProductName").find(L"VelmoBotRun"), std::wstring::npos);
        EXPECT_EQ(VersionString(block, c.language, L"FileVersion"), version);
        EXPECT_EQ(VersionString(block, c.language, L"ProductVersion"), version);
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    wchar_t numbers[64];
    swprintf(numbers, 64, L"%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
             HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, version);

    HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24 /* RT_MANIFEST */));
    ASSERT_NE(res, nullptr);
    // The manifest resource is not null-terminated, so its length comes from SizeofResource.
    // Resource 1 is the manifest Windows applies when the executable starts.
    std::string manifest(static_cast<const char*>(LockResource(LoadResource(nullptr, res))), SizeofResource(nullptr, res));
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    // Windows 7, 8, 8.1 and 10/11, each as supported.
    for (const char* os : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + os + "\"/>"), std::string::npos) << os;
    std::wstring wideVersion(version);
    // Each wchar_t is narrowed to a char, which is enough for the digits and dots of a version.
    EXPECT_NE(manifest.find("version=\"" + std::string(wideVersion.begin(), wideVersion.end()) + "\""), std::string::npos);
}
