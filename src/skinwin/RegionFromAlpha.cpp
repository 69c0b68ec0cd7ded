// The window region of a skin image's pixels whose alpha exceeds a threshold (KUtilities.h).
#include "skinwin/KUtilities.h"

namespace fab {

TRegionData RegionDataFromAlpha(const TBitmap32& bitmap, int32_t threshold)
{
    // Only the low byte counts: 256 acts as 0, and -1 acts as 255, which no alpha exceeds.
    const uint8_t limit = static_cast<uint8_t>(threshold & 0xFF);
    TRegionData data;
    data.Bound = { 0, 0, bitmap.Width() - 1, bitmap.Height() - 1 };
    const int32_t width = bitmap.Width();
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const TColor32* row = bitmap.Row(y);
        int32_t start = -1;
        for (int32_t x = 0; x < width; ++x) {
            const bool inside = AlphaOf(row[x]) > limit;
            if (inside && start < 0) {
                start = x;
            } else if (!inside && start >= 0) {
                // Right and bottom are exclusive. With limit 5, a row of alphas 0, 9, 9, 0 opens a
                // run at 1 and closes it at 3, giving { 1, y, 3, y + 1 }.
                data.Rects.push_back({ start, y, x, y + 1 });
                start = -1;
            }
        }
        // A run that reaches the right edge meets no outside pixel to close it.
        if (start >= 0)
            data.Rects.push_back({ start, y, width, y + 1 });
    }
    return data;
}

// No rectangles give an empty region, which shows nothing, unlike a null region, which removes the
// shape.
CairoRegionPtr RegionFromData(const TRegionData& data)
{
    std::vector<cairo_rectangle_int_t> rects;
    rects.reserve(data.Rects.size());
    for (const TRect& r : data.Rects)
        rects.push_back({ r.Left, r.Top, r.Width(), r.Height() });
    return CairoRegionPtr(cairo_region_create_rectangles(rects.data(), static_cast<int>(rects.size())));
}

CairoRegionPtr RegionFromAlpha(const TBitmap32& bitmap, int32_t threshold)
{
    return RegionFromData(RegionDataFromAlpha(bitmap, threshold));
}

}
