// The drawing surface without a window: buffer sizing, placement, paint stages, staleness
// and the screen cursor.
#include <gtest/gtest.h>

#include "SkinTestUtils.h"

namespace fab::test {
namespace {

constexpr TColor32 Red = 0xFFFF0000u, Blue = 0xFF0000FFu;

// Each dimension is judged alone against a buffer of 100 with a slack of 40. At 60 the excess is
// exactly 40 and the buffer stays; at 59 it is 41 and the buffer shrinks to 59 with no slack
// added; at 101 it grows to 101 + 40 = 141. Zero size empties it.
TEST(SurfaceBuffer, GrowsWithSlackAndShrinksOnlyPastIt)
{
    struct Case { int32_t w, h, bufferW, bufferH; };
    const Case cases[] = {
        { 60, 60, 100, 100 }, { 100, 100, 100, 100 }, { 59, 100, 59, 100 }, { 101, 100, 141, 100 }, { 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        BareSurface s;
        s.BufferSlack = 40;
        s.SetBounds(0, 0, 100, 100);
        // Switching the slack off for one fit gives an exact 100 x 100 start; with slack the first
        // growth would already have added to it.
        s.BufferSlack = -1;
        s.FitBuffer();
        s.BufferSlack = 40;
        ASSERT_EQ(s.Buffer.Width(), 100);
        s.SetBounds(0, 0, c.w, c.h);
        s.FitBuffer();
        EXPECT_EQ(s.Buffer.Width(), c.bufferW) << c.w << " x " << c.h;
        EXPECT_EQ(s.Buffer.Height(), c.bufferH) << c.w << " x " << c.h;
    }
}

// SetBounds is enough here, without a call to FitBuffer.
TEST(SurfaceBuffer, ExactSizeWithoutSlack)
{
    BareSurface s;
    s.BufferSlack = -1;
    s.SetBounds(0, 0, 77, 33);
    EXPECT_EQ(s.Buffer.Width(), 77);
    EXPECT_EQ(s.Buffer.Height(), 33);
}

TEST(SurfaceBuffer, AFrameShrunkToItsPictureKeepsNoMemoryOfItsDefaultSize)
{
    // A new frame starts at 320 x 240; a button's picture is far smaller, and a skin may
    // have many thousand buttons.
    BareSurface s;
    s.SetBounds(0, 0, 320, 240);
    s.SetBounds(0, 0, 16, 12);
    EXPECT_EQ(s.Buffer.Width(), 16);
    // Capacity is checked because a vector normally keeps its memory when it shrinks. The limit is
    // 384 pixels, where the first size needed 76800.
    EXPECT_LE(s.Buffer.Bits().capacity(), size_t{2} * 16 * 12);
    TBitmap32 bitmap(320, 240, Red);
    bitmap.SetSize(20, 10);
    EXPECT_LE(bitmap.Bits().capacity(), size_t{2} * 20 * 10);
    // One column less is a small shrink: only the size must be exact, and nothing is asked of the
    // capacity.
    bitmap.SetSize(19, 10);
    EXPECT_EQ(bitmap.Bits().size(), size_t{190});
}

TEST(SurfacePlacement, SizeFollowsScaleMode)
{
    struct Case { TScaleMode mode; float scale; int32_t w, h; TRect expected; };
    // The picture is 200 x 100 in each case. smResize takes the smaller of the two ratios: 300 x
    // 300 gives 1.5 and 3, so 300 x 150; 100 x 300 gives 0.5 and 3, so 100 x 50. An empty surface
    // gives an empty rectangle.
    const Case cases[] = {
        { TScaleMode::smNormal, 1, 300, 300, { 0, 0, 200, 100 } },
        { TScaleMode::smStretch, 1, 300, 300, { 0, 0, 300, 300 } },
        { TScaleMode::smScale, 1.5f, 300, 300, { 0, 0, 300, 150 } },
        { TScaleMode::smScale, 0.0125f, 300, 300, { 0, 0, 2, 1 } },  // 2.5 and 1.25: halves go to even
        { TScaleMode::smResize, 1, 300, 300, { 0, 0, 300, 150 } },
        { TScaleMode::smResize, 1, 100, 300, { 0, 0, 100, 50 } },
        { TScaleMode::smNormal, 1, 0, 300, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        BareSurface s;
        s.SetBounds(0, 0, c.w, c.h);
        s.SetBitmap(TBitmap32(200, 100, Red));
        s.SetScaleMode(c.mode);
        s.SetScale(c.scale);
        EXPECT_EQ(s.ComputeBitmapRect(), c.expected) << int(c.mode) << " " << c.scale;
    }
}

TEST(SurfacePlacement, TransformCachedUntilInvalidated)
{
    BareSurface s;
    s.SetBounds(0, 0, 400, 100);
    s.SetBitmap(TBitmap32(200, 100, Red));
    s.SetScaleMode(TScaleMode::smStretch);
    s.UpdateCache();
    EXPECT_TRUE(s.CacheValid);
    // The factors are 16.16 fixed point: 400 / 200 is 2 * 65536 = 131072 across and 65536 down,
    // the offsets are 0, and the last two are the inverses, 32768 being one half.
    EXPECT_EQ(s.BitmapTransform, (TBitmapTransform { 131072, 65536, 0, 0, 32768, 65536 }));
    // An offset makes the cache stale even though the image's own rectangle stays where it is.
    s.SetOffsetHorz(5);
    EXPECT_FALSE(s.CacheValid);
    EXPECT_EQ(s.ComputeBitmapRect().Left, 0) << "offsets never move the image";
}

TEST(SurfaceScale, ClampedAndNotifiedOnlyOnChange)
{
    BareSurface s;
    int changes = 0;
    s.OnChange = [&] { ++changes; };
    s.SetScale(0);
    EXPECT_FLOAT_EQ(s.Scale(), 0.001f);
    // Clamped to the same 0.001 as the 0 before it, so nothing changes and no notification
    // follows. The later pair of 2s likewise counts once.
    s.SetScale(-4);
    EXPECT_EQ(changes, 1);
    s.SetScale(2);
    s.SetScale(2);
    EXPECT_EQ(changes, 2);
}

TEST(SurfaceRender, ClearsMarginsAndDrawsImage)
{
    BareSurface s;
    s.Color = 0x0000FF;  // red as a TColor
    s.SetBounds(0, 0, 6, 4);
    s.SetBitmap(TBitmap32(3, 2, Blue));
    s.RenderBuffer();
    EXPECT_TRUE(s.BufferValid);
    // The picture covers x 0 to 2 and y 0 to 1. The probes take its two far corners, then the
    // margin to the right, the one below and the opposite corner of the buffer.
    EXPECT_EQ(s.Buffer.Pixel(0, 0), Blue);
    EXPECT_EQ(s.Buffer.Pixel(2, 1), Blue);
    EXPECT_EQ(s.Buffer.Pixel(3, 0), Red);
    EXPECT_EQ(s.Buffer.Pixel(0, 2), Red);
    EXPECT_EQ(s.Buffer.Pixel(5, 3), Red);
}

TEST(SurfaceRender, WithoutImageFillsWithColour)
{
    BareSurface s;
    s.Color = clWhite;
    s.SetBounds(0, 0, 5, 5);
    s.RenderBuffer();
    for (TColor32 p : s.Buffer.Bits())
        ASSERT_EQ(p, 0xFFFFFFFFu);
}

// The surface starts with its default stages, and AddStage appends to them. The handler receives
// the position in the whole list, so 7 for the third added stage means five defaults came before
// it.
TEST(SurfaceRender, StagesRunInListOrderAndUnknownCodesAreSkipped)
{
    BareSurface s;
    s.Color = 0x00FF00;
    s.SetBounds(0, 0, 4, 4);
    s.SetBitmap(TBitmap32(4, 4, Blue));
    std::vector<uint32_t> custom;
    s.OnPaintStage = [&](TBitmap32&, uint32_t index) { custom.push_back(index); };
    s.AddStage().Stage = 0;
    s.AddStage().Stage = 8;
    s.AddStage().Stage = PST_CUSTOM;
    s.RenderBuffer();
    EXPECT_EQ(s.Buffer.Pixel(1, 1), Blue);
    EXPECT_EQ(custom, std::vector<uint32_t> { 7 });
    // Added last, it runs after the image has been drawn.
    s.AddStage().Stage = PST_CLEAR_BUFFER;
    s.RenderBuffer();
    EXPECT_EQ(s.Buffer.Pixel(1, 1), 0xFF00FF00u) << "a clear after the defaults paints over the image";
}

TEST(SurfaceStaleness, FlagsFollowTheOperations)
{
    BareSurface s;
    s.SetBounds(0, 0, 10, 10);
    // Each operation starts from both flags set, since the one before has cleared at least one. A
    // failing ASSERT leaves only this lambda, not the test.
    auto fresh = [&s] { s.RenderBuffer(); ASSERT_TRUE(s.BufferValid && s.CacheValid); };
    struct Case { const char* name; std::function<void()> op; bool buffer, cache; };
    // A move without a new size makes the buffer stale but keeps the cached transform; the other
    // operations drop both. The scale mode is toggled so that the call always brings a new value.
    const Case cases[] = {
        { "Invalidate", [&] { s.Invalidate(); }, false, false },
        { "SetBounds same size", [&] { s.SetBounds(3, 3, 10, 10); }, false, true },
        { "Resize", [&] { s.Resize(); }, false, false },
        { "SetScaleMode", [&] { s.SetScaleMode(s.ScaleMode() == TScaleMode::smNormal ? TScaleMode::smStretch : TScaleMode::smNormal); }, false, false },
        { "SetBitmap", [&] { s.SetBitmap(TBitmap32(2, 2)); }, false, false },
    };
    for (const Case& c : cases) {
        fresh();
        c.op();
        EXPECT_EQ(s.BufferValid, c.buffer) << c.name;
        EXPECT_EQ(s.CacheValid, c.cache) << c.name;
    }
}

// A change inside the bracket is dropped, not put off: the count is still 0 after EndUpdate, and
// only the next change outside raises it.
TEST(SurfaceStaleness, UpdateBracketHoldsNotifications)
{
    BareSurface s;
    int changes = 0;
    s.OnChange = [&] { ++changes; };
    s.BeginUpdate();
    s.Bitmap.Changed();
    s.EndUpdate();
    EXPECT_EQ(changes, 0) << "closing the bracket notifies nothing";
    s.Bitmap.Changed();
    EXPECT_EQ(changes, 1);
    EXPECT_GT(s.invalidations, 0);
}

TEST(SurfaceMouse, MoveSetsTheScreenCursorAndLeavingResetsIt)
{
    BareSurface s;
    s.Cursor = "pointer";
    // Two places must follow: the global ScreenCursor, and the name handed to NativeSetCursor,
    // which BareSurface keeps in its lower-case cursor.
    s.MouseMove(0, 2, 2);
    EXPECT_EQ(ScreenCursor, "pointer");
    EXPECT_EQ(s.cursor, "pointer");
    s.MouseLeave();
    EXPECT_EQ(ScreenCursor, "");
    EXPECT_EQ(s.cursor, "");
}

// 3 / 2 = 1.5 becomes 2 and -1.5 becomes -2, unlike the half-to-even rounding of scaled picture
// sizes. A zero divisor returns -1 instead of trapping.
TEST(Arithmetic, MulDivRoundsHalfAwayFromZero)
{
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(200, 65536, 100), 131072);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

}
}
