#pragma once
// The image cache and the skin image (each in its own header), the module's start and end,
// and the window region from alpha.
#include <cstdint>
#include <vector>

#include "platform/GObjectPtr.h"
#include "skinwin/Bitmap32.h"
#include "skinwin/KGraphic.h"
#include "skinwin/KMediaList.h"

namespace fab {

// The one cache of the process, made by InitializeSkinWin (or on first use).
KMediaList& MediaList();
// The fallback picture, a 100 x 100 question mark on white.
TBitmapRef NoImage();

// Makes the image cache and the fallback picture.
void InitializeSkinWin();
// Frees the image cache and the fallback picture. The main routine calls it after the
// message loop and before the temporary folder is deleted.
void FinalizeSkinWin();

// A region as lists of rectangles, right and bottom edges excluded.
struct TRegionData {
    TRect Bound;
    std::vector<TRect> Rects;
};

// The horizontal runs, one rectangle of height 1 each, of the pixels whose alpha is above
// the low 8 bits of the threshold, row by row from the top, each row from the left.
TRegionData RegionDataFromAlpha(const TBitmap32& bitmap, int32_t threshold);
// The same as a cairo region.
CairoRegionPtr RegionFromAlpha(const TBitmap32& bitmap, int32_t threshold);
CairoRegionPtr RegionFromData(const TRegionData& data);

}
