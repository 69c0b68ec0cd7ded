/*
 * Fits a skin image to a surface's size and builds the region that cuts the surface to its shape.
 * RebuildSkinBitmap picks nine-slice, stretched or plain copying and wraps the work in one update
 * of the target. ShapeRegion picks the region; the ellipse and the rounded rectangle are built
 * from strips one pixel high, and the alpha shape reads the bitmap, so that bitmap has to be
 * composed first.
 */
#include "skinwin/SkinCompose.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "skinwin/KUtilities.h"

namespace fab {

namespace {

// The inner rectangle comes from a description and may lie anywhere in the 32-bit range: a
// moved edge beyond it stops at its end, far outside any window.
int32_t MovedEdge(int32_t edge, int32_t by)
{
    // The sum is formed in 64 bits, because a 32-bit one could overflow before the clamp.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(edge) + by, INT32_MIN, INT32_MAX));
}

}

void ComposeNineSlice(TBitmap32& target, const TBitmap32& image, const TRect& s, int32_t width, int32_t height)
{
    target.SetSize(width, height);
    // Cells that draw nothing (an inner rectangle outside the image) leave no stale pixels.
    target.Clear(0);
    const int32_t w = image.Width(), h = image.Height();
    // The growth goes wholly to the middle cells. An image 30 wide with inner edges 10 and 20,
    // drawn 100 wide, has dw = 70 and target edges 0, 10, 90, 100, so both side columns stay 10
    // wide.
    const int32_t dw = width - w, dh = height - h;
    const int32_t srcX[] = { 0, s.Left, s.Right, w }, dstX[] = { 0, s.Left, MovedEdge(s.Right, dw), width };
    const int32_t srcY[] = { 0, s.Top, s.Bottom, h }, dstY[] = { 0, s.Top, MovedEdge(s.Bottom, dh), height };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            target.StretchFrom(image, { srcX[col], srcY[row], srcX[col + 1], srcY[row + 1] },
                               { dstX[col], dstY[row], dstX[col + 1], dstY[row + 1] });
}

void ComposeStretched(TBitmap32& target, const TBitmap32& image, int32_t width, int32_t height)
{
    target.SetSize(width, height);
    target.Clear(0);
    target.StretchFrom(image, { 0, 0, image.Width(), image.Height() }, { 0, 0, width, height });
}

void RebuildSkinBitmap(TBitmap32& target, KGraphic& graphic, int32_t width, int32_t height, TSkinLayout layout)
{
    // Without a file the target keeps its pixels and no change is reported.
    if (graphic.FileName().empty())
        return;
    // The image is fetched before BeginUpdate, so an exception here leaves no update open.
    const TBitmap32& image = graphic.GetBitmap();
    target.BeginUpdate();
    try {
        // Nine-slicing takes precedence over the layout; under Nothing the pixels stay, yet
        // Changed is still called.
        if (graphic.NineSlice())
            ComposeNineSlice(target, image, graphic.StretchRect, width, height);
        else if (layout == TSkinLayout::Stretched)
            ComposeStretched(target, image, width, height);
        else if (layout == TSkinLayout::Natural)
            target.Assign(image);
    } catch (...) {
        // Each BeginUpdate needs its EndUpdate, on failure as well; Changed is skipped then.
        target.EndUpdate();
        throw;
    }
    target.EndUpdate();
    target.Changed();
}

CairoRegionPtr EllipseRegion(int32_t width, int32_t height)
{
    std::vector<cairo_rectangle_int_t> rows;
    const double a = width / 2.0, b = height / 2.0;
    for (int32_t y = 0; y < height; ++y) {
        // Each row is measured at its centre. For a 4 x 4 ellipse, row 0 has t = -0.75 and dx of
        // about 1.32, so it runs from 1 to 3, while row 1 runs from 0 to 4.
        const double t = (y + 0.5 - b) / b;
        const double dx = a * std::sqrt(std::max(0.0, 1.0 - t * t));
        const auto left = static_cast<int32_t>(std::lround(a - dx)), right = static_cast<int32_t>(std::lround(a + dx));
        if (right > left)
            rows.push_back({ left, y, right - left, 1 });
    }
    return CairoRegionPtr(cairo_region_create_rectangles(rows.data(), static_cast<int>(rows.size())));
}

CairoRegionPtr RoundRectRegion(int32_t width, int32_t height, int32_t corner)
{
    std::vector<cairo_rectangle_int_t> rows;
    const double r = corner / 2.0;
    for (int32_t y = 0; y < height; ++y) {
        // Distance of the row's centre into the corner's ellipse, from the top or the bottom.
        const double fromEdge = std::min(y + 0.5, height - (y + 0.5));
        double inset = 0;
        // With corner 10, r is 5 and row 0 lies 0.5 from the edge, so t = 0.9 and the inset of
        // about 2.82 rounds to 3. With corner 0 this branch is not entered, so nothing is divided
        // by zero.
        if (fromEdge < r) {
            const double t = (r - fromEdge) / r;
            inset = r - r * std::sqrt(std::max(0.0, 1.0 - t * t));
        }
        const auto left = static_cast<int32_t>(std::lround(inset));
        const int32_t right = width - left;
        if (right > left)
            rows.push_back({ left, y, right - left, 1 });
    }
    return CairoRegionPtr(cairo_region_create_rectangles(rows.data(), static_cast<int>(rows.size())));
}

std::optional<CairoRegionPtr> ShapeRegion(uint8_t shape, int32_t width, int32_t height, const TBitmap32& bitmap,
                                          int32_t threshold, int32_t corner)
{
    const cairo_rectangle_int_t whole = { 0, 0, std::max(width, 0), std::max(height, 0) };
    switch (shape) {
    case 1:
        return EllipseRegion(width, height);
    case 2:
        return RoundRectRegion(width, height, corner);
    case 3:
        // The caller must tell this from an empty region: no value means no shape at all.
        return std::nullopt;
    case 4:
        // An empty bitmap has no alpha to read, so the whole rectangle is used.
        if (!bitmap.Empty())
            return RegionFromAlpha(bitmap, threshold);
        return CairoRegionPtr(cairo_region_create_rectangle(&whole));
    default:
        return CairoRegionPtr(cairo_region_create_rectangle(&whole));
    }
}

}
