#pragma once
// Icons and button pictures at the size the DPI asks for, from art made for several scales, so
// nothing on screen is a stretched copy of a small image.
#include <windows.h>

#include "base/UniqueHandle.h"

// A picture of basePixels at 96 DPI has art at 1x, 1.5x and 2x; the larger art's resource ids
// are the picture's id plus kPictureArtIdStep and plus twice that (see res/resource.h).
constexpr int kPictureArtIdStep = 1000;

// The art drawn for a picture on screen at the DPI: the smallest art at least as large, or the
// largest there is. Returns the art's index (0, 1, 2); *artPixels gets its size.
int PictureArtFor(int basePixels, UINT dpi, int* artPixels);

// The picture resource pictureId for the DPI: ScaleForDpi(basePixels, dpi) pixels square,
// 32 bits with premultiplied alpha for AlphaBlend. Empty when the resource is missing.
UniqueBitmap LoadPictureForDpi(int pictureId, int basePixels, UINT dpi);

// The icon size a system metric (SM_CXICON, SM_CXSMICON) has at the DPI.
int IconSizeForDpi(int metric, UINT dpi);
// The icon resource iconId at that size, scaled down from a larger image when it has no exact one.
UniqueIcon LoadIconForDpi(int iconId, int metric, UINT dpi);
