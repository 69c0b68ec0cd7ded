// Skinned windows on a real X server: the shape the server holds, and what the screen shows.
#include <gtest/gtest.h>

#include "SkinTestUtils.h"
#include "platform/ProcessFolders.h"
#include "skinwin/UWyvForm.h"
#include "skinwin/UWyvFrame.h"
#include "skinwin/WyvButton.h"
#include "support/GtkTestUtils.h"
#include "support/ScratchDir.h"

namespace fab::test {
namespace {

constexpr TColor32 Key = 0xFFFF00FFu;  // magenta, the skin's transparent colour
// A TColor has red in its low byte and no alpha, the reverse of TColor32's order; magenta reads
// the same either way.
constexpr TColor Magenta = 0xFF00FF;

// A 120 x 80 skin: a blue disc on a magenta field with a yellow bar across it.
TBitmap32 DiscSkin()
{
    TBitmap32 skin(120, 80, Key);
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            const int dx = x - 60, dy = y - 40;
            // The comparison is strict, so on the middle row the disc runs from x = 23 to 97: 37 *
            // 37 = 1369 is below 1444, while 38 * 38 equals it and stays magenta.
            if (dx * dx + dy * dy < 38 * 38)
                skin.SetPixel(x, y, 0xFF2040C0u);
        }
    // Painted after the disc, so the centre (60, 40) is yellow. The tests use that point as their
    // sure hit and (1, 1) as their sure miss.
    skin.FillRect({ 10, 36, 110, 44 }, 0xFFFFD000u);
    return skin;
}

// Points the global BaseDir at a scratch folder holding Disc.bmp for the length of one test. Forms
// are locals of the test bodies, so they are already destroyed when TearDown purges the media
// list.
class SkinWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        m_savedBase = BaseDir;
        // The tests append file names directly, so the trailing slash is required.
        BaseDir = m_dir.path().string() + "/";
        SaveBmp(DiscSkin(), m_dir.path() / "Disc.bmp");
    }
    void TearDown() override
    {
        BaseDir = m_savedBase;
        MediaList().Purge();
        MediaList().Purge();
    }
    // What a state does to a window: colour key, threshold 100, shape 4.
    static void ApplySkinState(TWyvForm& form)
    {
        // The shape is set last, when colour key and threshold are already in place.
        form.Graphic->SetTransparencyMode(4);
        form.Graphic->SetTransparentColor(Magenta);
        form.SetAlphaThreshold(100);
        form.SetShape(4);
    }

    ScratchDir m_dir;
    std::string m_savedBase;
};

TEST_F(SkinWindowTest, ShapeOfAWindowOnScreenFollowsItsSkinAtOnce)
{
    const TBitmap32 background = GrabScreen(40, 50, 120, 80);
    TWyvForm form;
    form.SetBounds(40, 50, 120, 80);
    form.Graphic->SetFileName(BaseDir + "Disc.bmp");
    form.Show();
    WaitMapped(form.Widget());
    ASSERT_EQ(ServerShape(form.Widget()), (std::vector<TRect> { { 0, 0, 120, 80 } })) << "shape 0 is the rectangle";

    ApplySkinState(form);
    const CairoRegionPtr expected = RegionFromAlpha(form.Bitmap, 100);
    // No resize and no main loop turn: the server already holds the new shape.
    EXPECT_TRUE(SameArea(ServerShape(form.Widget()), expected.get()));
    EXPECT_TRUE(SameArea(ServerShape(form.Widget(), true), expected.get())) << "the input shape matches";

    WaitDrawn(form.Widget());
    const TBitmap32 shot = GrabScreen(40, 50, 120, 80);
    SavePng(shot, std::filesystem::path(testing::TempDir()) / "skinwin-disc.png");
    const TBitmap32 skin = DiscSkin();
    int mismatches = 0;
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            const bool inside = cairo_region_contains_point(expected.get(), x, y);
            const TColor32 want = inside ? skin.Pixel(x, y) : background.Pixel(x, y);
            mismatches += shot.Pixel(x, y) != want;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(shot.Pixel(60, 40), 0xFFFFD000u);
    EXPECT_EQ(shot.Pixel(1, 1), background.Pixel(1, 1));
}

// The skin state is applied before the window is shown here, and only the size changes afterwards.
TEST_F(SkinWindowTest, ResizeRecomposesAndReshapes)
{
    TWyvForm form;
    form.SetBounds(200, 50, 120, 80);
    form.Graphic->SetFileName(BaseDir + "Disc.bmp");
    ApplySkinState(form);
    form.Show();
    WaitMapped(form.Widget());
    form.SetBounds(200, 50, 240, 160);
    // Checked without turning the main loop, so SetBounds itself must have recomposed the bitmap;
    // the expected region below relies on that.
    ASSERT_EQ(form.Bitmap.Width(), 240) << "shape 4 stretches the skin over the window";
    const CairoRegionPtr expected = RegionFromAlpha(form.Bitmap, 100);
    // At twice the size, (120, 80) falls on the skin's centre (60, 40) and (2, 2) on its corner
    // point (1, 1).
    EXPECT_TRUE(cairo_region_contains_point(expected.get(), 120, 80));
    EXPECT_FALSE(cairo_region_contains_point(expected.get(), 2, 2));
    // The new shape may take some main loop turns to reach the server. The check is repeated
    // afterwards so that a wait that ran out is reported as a failure.
    SpinUntil([&] { return SameArea(ServerShape(form.Widget()), expected.get()); }, 2000);
    EXPECT_TRUE(SameArea(ServerShape(form.Widget()), expected.get()));
}

TEST_F(SkinWindowTest, AWindowShapedWhileHiddenIsMadeOnlyWhenShownAndThenHasItsShape)
{
    TWyvForm form;
    form.SetBounds(200, 250, 120, 80);
    form.Graphic->SetFileName(BaseDir + "Disc.bmp");
    ApplySkinState(form);
    EXPECT_FALSE(gtk_widget_get_realized(form.Widget())) << "a hidden window costs no window of the platform";
    // The bitmap is composed while the window is still hidden, so the expected region is known
    // before Show.
    const CairoRegionPtr expected = RegionFromAlpha(form.Bitmap, 100);
    form.Show();
    WaitMapped(form.Widget());
    EXPECT_TRUE(SameArea(ServerShape(form.Widget()), expected.get()));
    EXPECT_TRUE(SameArea(ServerShape(form.Widget(), true), expected.get())) << "the input shape matches";
}

TEST_F(SkinWindowTest, TakesTheSizeItIsGivenAndCutsOffControlsPastItsEdge)
{
    SaveBmp(TBitmap32(100, 60, 0xFF00C000u), m_dir.path() / "panel.bmp");
    SaveBmp(TBitmap32(30, 20, 0xFFFF0000u), m_dir.path() / "button.bmp");
    const TBitmap32 background = GrabScreen(400, 300, 140, 80);
    TWyvForm form;
    form.SetBounds(400, 300, 100, 60);
    form.Graphic->SetFileName(BaseDir + "panel.bmp");
    TWyvButton button;
    button.ImageNormal = "button.bmp";
    button.SetBounds(85, 10, 1, 1);
    button.SetParent(GTK_WIDGET(form.Client()));
    button.SetEnabled(true);
    button.Show();
    form.Show();
    WaitMapped(form.Widget());
    form.SetBounds(400, 300, 100, 60);
    GdkWindow* native = gtk_widget_get_window(form.Widget());
    const auto sizedAt = [&](int w, int h) {
        return SpinUntil([&] { return gdk_window_get_width(native) == w && gdk_window_get_height(native) == h; }, 3000)
            && WaitDrawn(form.Widget());
    };
    EXPECT_TRUE(sizedAt(100, 60));

    gint width = 0, height = 0;
    gtk_window_get_size(form.Window(), &width, &height);
    EXPECT_EQ(std::make_tuple(form.Width(), width, gdk_window_get_width(native)), std::make_tuple(100, 100, 100));
    EXPECT_EQ(std::make_tuple(form.Height(), height, gdk_window_get_height(native)), std::make_tuple(60, 60, 60));
    const TBitmap32 shot = GrabScreen(400, 300, 140, 80);
    SavePng(shot, std::filesystem::path(testing::TempDir()) / "skinwin-cut-off.png");
    EXPECT_EQ(shot.Pixel(50, 40), 0xFF00C000u) << "the skin";
    EXPECT_EQ(shot.Pixel(99, 20), 0xFFFF0000u) << "the button up to the edge";
    EXPECT_EQ(shot.Pixel(105, 20), background.Pixel(105, 20)) << "and no further";

    // A smaller size asked for later is taken as well.
    form.SetBounds(400, 300, 60, 40);
    EXPECT_TRUE(sizedAt(60, 40));
    gtk_window_get_size(form.Window(), &width, &height);
    EXPECT_EQ(std::make_tuple(form.Width(), form.Height(), width, height), std::make_tuple(60, 40, 60, 40));
}

TEST_F(SkinWindowTest, RegionRulesOfTheForm)
{
    TWyvForm form;
    form.SetBounds(0, 0, 120, 80);
    EXPECT_EQ(form.Bitmap.Width(), 0) << "nothing is composed without a file";
    form.Show();
    WaitMapped(form.Widget());
    form.SetShape(4);
    ASSERT_EQ(ServerShape(form.Widget()), (std::vector<TRect> { { 0, 0, 120, 80 } }));
    form.SetBounds(0, 0, 130, 90);
    SpinUntil([&] { return gdk_window_get_width(gtk_widget_get_window(form.Widget())) == 130; }, 2000);
    EXPECT_TRUE(form.Bitmap.Empty()) << "shape 4 without a file keeps its image";
    EXPECT_EQ(ServerShape(form.Widget()), (std::vector<TRect> { { 0, 0, 120, 80 } })) << "and its region";
    form.Hide();

    form.SetShape(0);
    form.Graphic->SetFileName(BaseDir + "Disc.bmp");
    EXPECT_EQ(form.Bitmap.Width(), 120) << "below shape 4 the image keeps its own size";
    EXPECT_EQ(form.ScaleMode(), TScaleMode::smStretch);
    form.Graphic->SetNineSlice(true);
    EXPECT_EQ(form.ScaleMode(), TScaleMode::smNormal);
    EXPECT_EQ(form.Bitmap.Width(), 130) << "nine-slice composes to the window's size";

    int renders = 0;
    form.OnChange = [&] { ++renders; };
    form.SetShape(0);
    EXPECT_EQ(renders, 1) << "one composition, one change";
}

// A new threshold takes effect at once at shape 4; at shape 0 the rectangle stays.
TEST_F(SkinWindowTest, ANewThresholdReshapesTheWindowAtOnceAtShapeFour)
{
    TWyvForm form;
    form.SetBounds(40, 200, 120, 80);
    form.Graphic->SetFileName(BaseDir + "Disc.bmp");
    form.Show();
    WaitMapped(form.Widget());
    form.Graphic->SetTransparencyMode(4);
    form.Graphic->SetTransparentColor(Magenta);
    form.SetAlphaThreshold(255);
    EXPECT_EQ(ServerShape(form.Widget()), (std::vector<TRect> { { 0, 0, 120, 80 } })) << "shape 0 keeps the rectangle";
    form.SetShape(4);
    const CairoRegionPtr none = RegionFromAlpha(form.Bitmap, 255);
    ASSERT_TRUE(cairo_region_is_empty(none.get()));
    EXPECT_TRUE(SameArea(ServerShape(form.Widget()), none.get()));

    form.SetAlphaThreshold(100);
    const CairoRegionPtr disc = RegionFromAlpha(form.Bitmap, 100);
    ASSERT_FALSE(cairo_region_is_empty(disc.get()));
    // No resize and no main loop turn: the server already holds the new shape.
    EXPECT_TRUE(SameArea(ServerShape(form.Widget()), disc.get()));
    EXPECT_TRUE(SameArea(ServerShape(form.Widget(), true), disc.get())) << "the input shape matches";
}

// Everything that shapes the frame is set while it has no parent; the shape has to survive
// SetParent and the first Show.
TEST_F(SkinWindowTest, FrameWithoutParentKeepsItsRegionUntilShown)
{
    TWyvForm form;
    form.SetBounds(300, 300, 200, 120);
    TWyvFrame frame;
    frame.SetBounds(10, 10, 120, 80);
    frame.Graphic->SetTransparencyMode(4);
    frame.Graphic->SetTransparentColor(Magenta);
    frame.Graphic->SetFileName(BaseDir + "Disc.bmp");
    frame.SetAlphaThreshold(100);
    frame.SetShape(4);
    EXPECT_EQ(frame.Bitmap.Width(), 120) << "a frame always fills its size";
    frame.SetParent(GTK_WIDGET(form.Client()));
    frame.Show();
    form.Show();
    WaitMapped(form.Widget());
    const TBitmap32 shot = GrabScreen(300, 300, 200, 120);
    SavePng(shot, std::filesystem::path(testing::TempDir()) / "skinwin-frame.png");
    EXPECT_EQ(shot.Pixel(10 + 60, 10 + 40), 0xFFFFD000u);
    // (11, 11) is (1, 1) inside the frame, which lies outside the disc. The form has no picture,
    // so its plain colour appears there.
    EXPECT_EQ(shot.Pixel(11, 11), Color32(clBtnFace)) << "the form shows through outside the frame's shape";

    int framePresses = 0, formPresses = 0;
    frame.OnMouseDown = [&](TMouseButton, TShiftState, int32_t, int32_t, TCustomLayer*) { ++framePresses; };
    form.OnMouseDown = [&](TMouseButton, TShiftState, int32_t, int32_t, TCustomLayer*) { ++formPresses; };
    // The first point is the frame's transparent corner, the second its centre at (60, 40). Each
    // press is released before the next, since a held button would keep the mouse with the first
    // window.
    for (const auto& [x, y] : { std::pair { 11, 11 }, std::pair { 70, 50 } }) {
        PointerMove(300 + x, 300 + y);
        PointerButton(1, true);
        PointerButton(1, false);
    }
    EXPECT_EQ(framePresses, 1) << "a press outside the frame's shape misses it";
    EXPECT_EQ(formPresses, 1) << "and reaches the window below";
}

// X gives the pointer to the window that took the first press until all buttons are up. Right and
// left go down over a, and the pointer moves to b; releasing the right button must not end the
// hold while the left is still down.
TEST_F(SkinWindowTest, MouseStaysWithTheSurfaceUntilTheLastButtonIsReleased)
{
    TZForm a, b;
    a.SetBounds(100, 100, 100, 100);
    b.SetBounds(300, 100, 100, 100);
    a.Show();
    b.Show();
    WaitMapped(a.Widget());
    WaitMapped(b.Widget());
    std::vector<std::string> events;
    std::vector<TCustomLayer*> layers;
    auto record = [&](TZForm& form, const char* name) {
        // The name is captured by value because the handlers outlive the call to record; the two
        // vectors are shared by both forms to keep one common order.
        form.OnMouseDown = [&events, &layers, name](TMouseButton, TShiftState, int32_t, int32_t, TCustomLayer* l) {
            events.push_back(std::string(name) + " down");
            layers.push_back(l);
        };
        form.OnMouseUp = [&events, &layers, name](TMouseButton, TShiftState, int32_t, int32_t, TCustomLayer* l) {
            events.push_back(std::string(name) + " up");
            layers.push_back(l);
        };
    };
    record(a, "a");
    record(b, "b");
    PointerMove(150, 150);
    PointerButton(3, true);
    PointerButton(1, true);
    PointerMove(350, 150);
    PointerButton(3, false);
    PointerButton(1, false);
    PointerButton(1, true);
    PointerButton(1, false);
    const std::vector<std::string> expected = { "a down", "a down", "a up", "a up", "b down", "b up" };
    EXPECT_EQ(events, expected) << "both releases over b went to a, and its next press to b";
    // These forms have no layers, so each of the six events reports a null one.
    EXPECT_EQ(layers, std::vector<TCustomLayer*>(6, nullptr));
    PointerMove(0, 0);
}

}
}
