#include "ui/DpiImages.h"

#include <vector>

#include "base/LateCalls.h"
#include "ui/Dpi.h"

namespace {

// Straight alpha as stored -> premultiplied, as AlphaBlend wants it.
void Premultiply(BYTE* px, LONG count) {
    for (LONG i = 0; i < count; ++i, px += 4) {
        px[0] = BYTE(px[0] * px[3] / 255);
        px[1] = BYTE(px[1] * px[3] / 255);
        px[2] = BYTE(px[2] * px[3] / 255);
    }
}

// Area-weighted resampling of premultiplied pixels: each target pixel is the mean of the source
// area it covers, which keeps edges smooth when scaling down between two art sizes.
void Resample(const BYTE* src, int sw, int sh, BYTE* dst, int dw, int dh) {
    const double fx = double(sw) / dw, fy = double(sh) / dh;
    for (int dy = 0; dy < dh; ++dy) {
        double y0 = dy * fy, y1 = y0 + fy;
        for (int dx = 0; dx < dw; ++dx) {
            double x0 = dx * fx, x1 = x0 + fx;
            double acc[4] = {0, 0, 0, 0};
            for (int sy = int(y0); sy < sh && sy < y1; ++sy) {
                double wy = (sy + 1 < y1 ? sy + 1 : y1) - (sy > y0 ? sy : y0);
                for (int sx = int(x0); sx < sw && sx < x1; ++sx) {
                    double w = wy * ((sx + 1 < x1 ? sx + 1 : x1) - (sx > x0 ? sx : x0));
                    const BYTE* p = src + (size_t(sy) * sw + sx) * 4;
                    for (int k = 0; k < 4; ++k) acc[k] += w * p[k];
                }
            }
            BYTE* q = dst + (size_t(dy) * dw + dx) * 4;
            for (int k = 0; k < 4; ++k) q[k] = BYTE(acc[k] / (fx * fy) + 0.5);
        }
    }
}

}  // namespace

int PictureArtFor(int basePixels, UINT dpi, int* artPixels) {
    const int onScreen = ScaleForDpi(basePixels, dpi);
    int index = 0, pixels = basePixels;
    for (int i = 0; i < 3; ++i) {
        index = i;
        pixels = basePixels * (2 + i) / 2;
        if (pixels >= onScreen) break;
    }
    if (artPixels) *artPixels = pixels;
    return index;
}

UniqueBitmap LoadPictureForDpi(int pictureId, int basePixels, UINT dpi) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    int index = PictureArtFor(basePixels, dpi, nullptr);
    UniqueBitmap art(static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(pictureId + index * kPictureArtIdStep),
                                                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    DIBSECTION dib{};
    if (!art || GetObjectW(art.get(), sizeof dib, &dib) != sizeof dib || dib.dsBm.bmBitsPixel != 32 ||
        !dib.dsBm.bmBits)
        return UniqueBitmap();
    const int sw = dib.dsBm.bmWidth, sh = dib.dsBm.bmHeight;
    Premultiply(static_cast<BYTE*>(dib.dsBm.bmBits), LONG(sw) * sh);
    const int size = ScaleForDpi(basePixels, dpi);
    if (sw == size && sh == size) return art;

    // Rows keep the art's order (bottom-up), so the resampling needs no flip.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, size, 1, 32, BI_RGB};
    void* bits = nullptr;
    UniqueBitmap scaled(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!scaled) return scaled;
    Resample(static_cast<const BYTE*>(dib.dsBm.bmBits), sw, sh, static_cast<BYTE*>(bits), size, size);
    return scaled;
}

int IconSizeForDpi(int metric, UINT dpi) {
    // Looked up at run time: Windows before 10 (1607) lacks the call.
    using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
    static auto forDpi = reinterpret_cast<GetSystemMetricsForDpiFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    if (forDpi) {
        int size = forDpi(metric, dpi);
        if (size > 0) return size;
    }
    return ScaleForDpi(metric == SM_CXICON || metric == SM_CYICON ? 32 : 16, dpi);
}

UniqueIcon LoadIconForDpi(int iconId, int metric, UINT dpi) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    int size = IconSizeForDpi(metric, dpi);
    // Scales a larger image down where LoadImage would stretch the nearest smaller one up. Declared
    // here: the import libraries of some toolchains lack it.
    using ScaleDownFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    static auto scaleDown =
        reinterpret_cast<ScaleDownFn>(reinterpret_cast<void*>(CommonControlsFunction("LoadIconWithScaleDown")));
    HICON icon = nullptr;
    if (scaleDown && SUCCEEDED(scaleDown(instance, MAKEINTRESOURCEW(iconId), size, size, &icon)) && icon)
        return UniqueIcon(icon);
    return UniqueIcon(static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(iconId), IMAGE_ICON, size, size, 0)));
}
