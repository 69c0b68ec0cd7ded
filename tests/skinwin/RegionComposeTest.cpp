// The window region from alpha, the shapes and the composition of skin images.
#include <cstdint>

#include <gtest/gtest.h>

#include "SkinTestUtils.h"
#include "skinwin/KUtilities.h"
#include "skinwin/SkinCompose.h"

namespace fab::test {
namespace {

// Checks how RegionDataFromAlpha turns alpha into runs of pixels, which area ShapeRegion gives for
// a shape number, and how ComposeNineSlice and ComposeStretched fill a target of another size. The
// inputs are small bitmaps built in memory, often with the source cell or position written into
// the colour, so that a result pixel tells where it was taken from. AlphaRows makes the inputs of
// the run table from text, one character a pixel; its alphas 101 and 100 lie on either side of the
// limit 100 used there.
TBitmap32 AlphaRows(const std::vector<std::string>& rows)
{
    // '#' alpha 255, '+' alpha 101, '-' alpha 100, '.' alpha 0.
    return BitmapFromRows(rows, { { '#', 0xFF112233u }, { '+', 0x65112233u }, { '-', 0x64112233u }, { '.', 0x00112233u } });
}

TEST(RegionFromAlpha, RunsRowByRow)
{
    // A run is left, top, right, bottom, with right and bottom just past its last pixel, so "###"
    // in row 0 is { 0, 0, 3, 1 }.
    struct Case { const char* name; std::vector<std::string> rows; int32_t threshold; std::vector<TRect> runs; };
    // Equal runs in neighbouring rows are not joined, as the opaque case shows. The threshold
    // 0x164 counts by its low byte 0x64, which is 100, so alpha 101 is in and alpha 100 is out.
    const Case cases[] = {
        { "opaque", { "###", "###" }, 100, { { 0, 0, 3, 1 }, { 0, 1, 3, 2 } } },
        { "nothing inside", { "--.", "..-" }, 100, {} },
        { "limit is strict", { "-+-+" }, 100, { { 1, 0, 2, 1 }, { 3, 0, 4, 1 } } },
        { "alternating", { "#.#.#" }, 0, { { 0, 0, 1, 1 }, { 2, 0, 3, 1 }, { 4, 0, 5, 1 } } },
        { "run to the end", { "..##" }, 0, { { 2, 0, 4, 1 } } },
        { "low byte of threshold", { "+-" }, 0x164, { { 0, 0, 1, 1 } } },
        { "empty image", {}, 0, {} },
    };
    for (const Case& c : cases) {
        const TBitmap32 bitmap = AlphaRows(c.rows);
        const TRegionData data = RegionDataFromAlpha(bitmap, c.threshold);
        EXPECT_EQ(data.Rects, c.runs) << c.name;
        // Unlike the runs, the bound names the last column and row themselves: a 3 x 2 image gives
        // { 0, 0, 2, 1 }, and an empty one ends at -1, -1.
        EXPECT_EQ(data.Bound, (TRect { 0, 0, bitmap.Width() - 1, bitmap.Height() - 1 })) << c.name;
    }
}

TEST(RegionFromAlpha, HoldsEveryRunOfALargeCheckerboard)
{
    TBitmap32 bitmap(301, 200);
    // Sets the even columns 0 to 300 in each row, 151 single pixels with a gap after each, so no
    // two can share a run. Over 200 rows that makes 30200.
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 301; x += 2)
            bitmap.SetPixel(x, y, 0xFF000000u);
    EXPECT_EQ(RegionDataFromAlpha(bitmap, 100).Rects.size(), size_t(200 * 151));
    const CairoRegionPtr region = RegionFromAlpha(bitmap, 100);
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(region.get(), &extents);
    EXPECT_EQ(extents.width, 301);
    // Column 300 is even and set, column 299 is a gap; both are tested in the last row, which
    // would be missing if the runs were cut short.
    EXPECT_TRUE(cairo_region_contains_point(region.get(), 300, 199));
    EXPECT_FALSE(cairo_region_contains_point(region.get(), 299, 199));
}

TEST(Shapes, RegionsOfEachShape)
{
    const TBitmap32 empty;
    // Looks into the optional without a check, so it may be used only for shapes that give a
    // region.
    auto contains = [](const std::optional<CairoRegionPtr>& r, int x, int y) { return cairo_region_contains_point(r->get(), x, y); };
    const auto rect = ShapeRegion(0, 40, 20, empty, 0, 10);
    // The right edge is exclusive: x = 39 is the last column inside and x = 40 is out.
    EXPECT_TRUE(contains(rect, 0, 0) && contains(rect, 39, 19) && !contains(rect, 40, 0));
    const auto ellipse = ShapeRegion(1, 40, 20, empty, 0, 10);
    EXPECT_TRUE(contains(ellipse, 20, 10) && !contains(ellipse, 0, 0) && !contains(ellipse, 39, 19));
    // The last argument sets how far the corners are rounded. At 10 the pixel 2, 0 is cut away, at
    // 4 it is inside.
    const auto form = ShapeRegion(2, 40, 20, empty, 0, 10), frame = ShapeRegion(2, 40, 20, empty, 0, 4);
    EXPECT_TRUE(!contains(form, 0, 0) && !contains(form, 2, 0) && contains(form, 3, 0));
    EXPECT_TRUE(contains(form, 5, 0) && contains(form, 0, 5));
    EXPECT_TRUE(contains(frame, 2, 0) && contains(frame, 1, 1) && !contains(frame, 0, 0));
    EXPECT_FALSE(ShapeRegion(3, 40, 20, empty, 0, 10).has_value()) << "shape 3 is no region";
    const auto alphaEmpty = ShapeRegion(4, 40, 20, empty, 100, 10);
    EXPECT_TRUE(contains(alphaEmpty, 39, 19)) << "an empty image at shape 4 gives the rectangle";
    // A number without a shape of its own gives the full rectangle.
    EXPECT_TRUE(contains(ShapeRegion(9, 40, 20, empty, 0, 10), 39, 19));
}

TEST(Shapes, EllipseRowsAreMeasuredAtTheirPixelCentres)
{
    const TBitmap32 empty;
    const std::pair<std::pair<int32_t, int32_t>, std::vector<std::string>> cases[] = {
        {{10, 6}, {"..######..",
                   ".########.",
                   "##########",
                   "##########",
                   ".########.",
                   "..######.."}},
        {{7, 5}, {".#####.",
                  "#######",
                  "#######",
                  "#######",
                  ".#####."}},
    };
    for (const auto& [size, rows] : cases) {
        const auto [width, height] = size;
        const auto ellipse = ShapeRegion(1, width, height, empty, 0, 10);
        for (int32_t y = 0; y < height; ++y) {
            std::string row;
            for (int32_t x = 0; x < width; ++x)
                row += cairo_region_contains_point(ellipse->get(), x, y) ? '#' : '.';
            EXPECT_EQ(row, rows[static_cast<size_t>(y)]) << width << " x " << height << ", row " << y;
        }
        cairo_rectangle_int_t extents;
        cairo_region_get_extents(ellipse->get(), &extents);
        EXPECT_EQ(extents.height, height);
    }
}

TEST(Compose, NineSliceCells)
{
    // A 40 x 40 image whose centre [10, 30) is blue and everything else red.
    TBitmap32 image(40, 40, 0xFFFF0000u);
    image.FillRect({ 10, 10, 30, 30 }, 0xFF0000FFu);
    TBitmap32 out;
    ComposeNineSlice(out, image, { 10, 10, 30, 30 }, 100, 60);
    ASSERT_EQ(out.Width(), 100);
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            // The margins of 10 keep their size and the centre takes the rest, so it runs to 100 -
            // 10 = 90 across and 60 - 10 = 50 down.
            const bool centre = x >= 10 && x < 90 && y >= 10 && y < 50;
            ASSERT_EQ(out.Pixel(x, y), centre ? 0xFF0000FFu : 0xFFFF0000u) << x << "," << y;
        }
}

TEST(Compose, InAWindowSmallerThanTheImageLaterCellsOverlapEarlierOnes)
{
    // Each of the nine cells of a 40 x 40 image, inner rectangle (10, 10, 30, 30), has its
    // own colour: the cell's column plus 4 times its row.
    TBitmap32 image(40, 40);
    // Cell n lies between edges n and n + 1, so row 2, column 1 covers x 10 to 30 and y 30 to 40
    // and gets colour 9.
    const int32_t edges[] = { 0, 10, 30, 40 };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            image.FillRect({ edges[col], edges[row], edges[col + 1], edges[row + 1] }, 0xFF000000u | TColor32(col + 4 * row));
    TBitmap32 out;
    // On 15 x 15 the right column and bottom row start at 5, over the left and top ones.
    ComposeNineSlice(out, image, { 10, 10, 30, 30 }, 15, 15);
    struct Case { int32_t x, y; TColor32 cell; };
    // At 7, 2 the right column lies over the left one and gives 2; at 2, 7 the bottom row gives 4
    // * 2 = 8; at 7, 7 both apply and give 10. Only 2, 2 still shows the top left cell. Drawing
    // the cells in another order would change these numbers.
    const Case cases[] = { { 2, 2, 0 }, { 7, 2, 2 }, { 2, 7, 8 }, { 7, 7, 10 }, { 12, 12, 10 } };
    for (const Case& c : cases)
        EXPECT_EQ(out.Pixel(c.x, c.y) & 0xFF, c.cell) << c.x << "," << c.y;
}

TEST(Compose, NineSliceAtTheImageSizeIsACopy)
{
    TBitmap32 image(40, 30);
    // Each pixel is unique, since y stays below the factor 40. The alpha runs from 0 to 39 * 6 =
    // 234, so a blend instead of a plain copy would show.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            image.SetPixel(x, y, TColor32(x * 40 + y) | (TColor32(x * 6) << 24));
    TBitmap32 out;
    ComposeNineSlice(out, image, { 10, 5, 25, 20 }, 40, 30);
    EXPECT_EQ(out.Bits(), image.Bits());
}

TEST(Compose, ExampleWindowColumnsAndRows)
{
    // Source columns 0-100, 100-300, 300-400 go to 0-100, 100-400, 400-500 on 500 x 340.
    TBitmap32 image(400, 300);
    // Paints one column at a time, numbered 1 to 3 by the source column it belongs to.
    for (int32_t x = 0; x < 400; ++x)
        image.FillRect({ x, 0, x + 1, 300 }, 0xFF000000u | TColor32(x < 100 ? 1 : x < 300 ? 2 : 3));
    TBitmap32 out;
    ComposeNineSlice(out, image, { 100, 50, 300, 250 }, 500, 340);
    EXPECT_EQ(out.Pixel(99, 100) & 0xFF, 1u);
    EXPECT_EQ(out.Pixel(100, 100) & 0xFF, 2u);
    // The last pixel of the centre. The bottom margin is 300 - 250 = 50, so on a height of 340 the
    // bottom row starts at 290.
    EXPECT_EQ(out.Pixel(399, 289) & 0xFF, 2u);
    EXPECT_EQ(out.Pixel(400, 339) & 0xFF, 3u);
}

TEST(Compose, InnerRectangleOutsideTheImageStaysClipped)
{
    TBitmap32 image(20, 20, 0xFFFFFFFFu);
    // Already has the target size and holds a colour the image lacks, so a compose that left old
    // pixels standing would be noticed.
    TBitmap32 out(50, 50, 0xFF123456u);
    ComposeNineSlice(out, image, { -30, 15, 90, 400 }, 50, 50);
    EXPECT_EQ(out.Width(), 50);
    // A pixel is either white from the image or cleared to 0 where no cell reaches.
    for (TColor32 p : out.Bits())
        ASSERT_TRUE(p == 0xFFFFFFFFu || p == 0) << std::hex << p << ": no stale pixel survives";
}

TEST(Compose, InnerRectanglesAtTheEndsOfTheRangeStillDrawTheirCells)
{
    // Each column of the image holds its own x, each row its y.
    TBitmap32 image(40, 30);
    // The position is kept in the two low bytes, and the full alpha tells a drawn pixel from a
    // cleared one, which is 0.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            image.SetPixel(x, y, 0xFF000000u | TColor32(y << 8) | TColor32(x));
    constexpr int32_t Min = INT32_MIN, Max = INT32_MAX;
    struct Case { TRect inner; int32_t x, y; };
    // In the first case the right margin is 40 - (Max - 5), so on a width of 100 the right edge
    // would be at Max + 55, more than an int32_t holds. Working that out in 32 bits would overflow
    // and lose the cell.
    const Case cases[] = {
        { { 10, 10, Max - 5, 20 }, 20, 5 },  // the top edge runs on past the range
        { { 10, 10, 30, Max }, 5, 20 },
        { { Min, Min, Max, Max }, 20, 20 },  // the centre spans the whole range
        { { Max, Max, Min, Min }, 0, 0 },    // the bottom-right corner, drawn last, covers all
    };
    for (const Case& c : cases) {
        TBitmap32 out;
        ComposeNineSlice(out, image, c.inner, 100, 60);
        const TColor32 p = out.Pixel(c.x, c.y);
        EXPECT_EQ(p >> 24, 0xFFu) << c.inner.Left << "," << c.inner.Right << ": drawn";
        // The stretched cells are scaled by almost exactly 1, so the source column may differ from
        // the target column by one through rounding.
        EXPECT_NEAR(int(p & 0xFF), c.x, 1) << c.inner.Left << "," << c.inner.Right << ": from about the same column";
        EXPECT_NEAR(int((p >> 8) & 0xFF), c.y, 1) << c.inner.Left << "," << c.inner.Right << ": and row";
    }
}

TEST(Compose, StretchedTakesNearestPixels)
{
    // The second pixel has alpha 0 but a colour, and must arrive as it is.
    const TBitmap32 image = BitmapFromRows({ "ab" }, { { 'a', 0xFF000001u }, { 'b', 0x00000002u } });
    TBitmap32 out;
    ComposeStretched(out, image, 4, 2);
    // Twice the width gives each source pixel two columns, and the single row is repeated for the
    // second one. Averaging would put mixed values in the middle.
    EXPECT_EQ(out.Bits(), (std::vector<TColor32> { 0xFF000001u, 0xFF000001u, 2, 2, 0xFF000001u, 0xFF000001u, 2, 2 }));
}

}
}
