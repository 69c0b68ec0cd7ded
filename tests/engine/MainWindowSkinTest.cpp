// The main window as a skinned window on the X server: its skin painted, its shape cut by
// the skin's transparent colour, its sounds played through the real sound player.
#include "MainWindowFixture.h"

#include "engine/Elements.h"
#include "engine/GlobalVars.h"
#include "platform/SoundOutput.h"
#include "skinwin/KUtilities.h"
#include "support/XPixel.h"
#include "support/XShape.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fab::test {
namespace {

// Colours are 0xRRGGBB, the form Bmp takes and ScreenPixel returns, so painted pixels can be
// compared directly. Magenta reads the same with red and blue swapped, so comparing it as a TColor
// does not depend on the channel order.
constexpr uint32_t Magenta = 0xFF00FF;
constexpr uint32_t SkinBlue = 0x2060A0;
constexpr uint32_t SkinRed = 0xC03020;

// Writes the low byte first, as BMP and WAVE files require, whatever the byte order of the
// machine: 0x1234 becomes 34 12. Bits above the lower 16 are dropped.
void Put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v)
{
    // The low half goes first, so 0x12345678 comes out as 78 56 34 12.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A 24-bit BMP of width x height whose pixel colours (0xRRGGBB) come from the function.
template<typename F>
std::string Bmp(int width, int height, F colourAt)
{
    // BMP rows are padded to a multiple of 4 bytes. A width of 100 needs 300 bytes and no padding;
    // a width of 10 needs 30 and is rounded up to 32.
    const int stride = (width * 3 + 3) & ~3;
    std::string out = "BM";
    // The pixels start after 14 bytes of file header and 40 of image header, hence 54. A 100 x 80
    // picture gives 54 + 300 * 80 = 24054 bytes.
    Put32(out, 54 + static_cast<uint32_t>(stride * height));
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    // A positive height means that the rows are stored from the bottom up, which the loop over y
    // has to follow.
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, 24);
    // Six zero fields complete the 40-byte header: no compression, an image size that may be zero
    // without compression, two resolutions and two palette counts.
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    // Starts with the lowest row, so the colour function can still count y from the top.
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colourAt(x, y);
            // A 24-bit pixel is stored as blue, green, red, the reverse of how the constants read.
            row += static_cast<char>(c & 0xFF);
            row += static_cast<char>((c >> 8) & 0xFF);
            row += static_cast<char>((c >> 16) & 0xFF);
        }
        row.resize(static_cast<size_t>(stride), '\0');
        out += row;
    }
    return out;
}

// A mono 16-bit wave of silence lasting the given milliseconds.
std::string Wave(int milliseconds)
{
    constexpr uint32_t Rate = 8000;
    // At 8000 samples of 2 bytes a second, each millisecond takes 16 bytes, so the data consists
    // of whole samples; 100 ms give 1600 bytes.
    const uint32_t bytes = Rate * 2 * static_cast<uint32_t>(milliseconds) / 1000;
    std::string out = "RIFF";
    // This size leaves out the first 8 bytes of the file: the 44 bytes of headers count as 36,
    // plus the data.
    Put32(out, 36 + bytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    // The first 1 marks plain PCM and the second one channel. The byte rate and the block size of
    // 2 further down must agree with Rate and the 16 bits per sample.
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, Rate);
    Put32(out, Rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, bytes);
    out.append(bytes, '\0');
    return out;
}

using XRect = test::TShapeRect;

std::vector<XRect> BoundingShape(GtkWidget* widget)
{
    return test::WidgetShape(widget);
}

bool Covers(const std::vector<XRect>& shape, int x, int y)
{
    return test::ShapeCovers(shape, x, y);
}

// The colour the X server shows at a point of the window, as 0xRRGGBB.
uint32_t ScreenPixel(GtkWidget* widget, int x, int y)
{
    // The widget must be realized, or it has no GdkWindow to read from. The point is relative to
    // that window, not to the screen.
    GdkWindow* window = gtk_widget_get_window(widget);
    return test::WindowPixel(GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window)), GDK_WINDOW_XID(window), x, y);
}

class MainWindowSkinTest : public MainWindowFixture {
protected:
    // The cache keys images by name, and every test has a base folder of its own.
    void SetUp() override
    {
        // The base class comes first, as it starts GTK and sets the base folder. The cache is then
        // torn down and set up again; otherwise an image of the same name from an earlier test's
        // folder could be found in it.
        MainWindowFixture::SetUp();
        FinalizeSkinWin();
        InitializeSkinWin();
    }

    // A 100 x 80 skin: a magenta block cut out of its top-left corner, blue above the
    // page, red below it.
    void WriteSkin()
    {
        m_dir.write("Graphics/skin.bmp", Bmp(100, 80, [](int x, int y) {
                        if (x < 10 && y < 10)
                            return Magenta;
                        return y < 40 ? SkinBlue : SkinRed;
                    }));
    }

    // The extra lines are keys of the dialog, since they go in before its "end". The page covers x
    // 30 to 69 and y 20 to 29, which leaves the points 50,5 and 50,70 used for colour checks on
    // bare skin.
    std::vector<std::string> Description(const std::vector<std::string>& dialogExtras = {})
    {
        std::vector<std::string> lines = {"Object=MainDialog", "Width=100", "Height=80",
                                          "Bitmap=Graphics\\skin.bmp", "InvisibleColor=$FF00FF", "ILeft=20",
                                          "ITop=20", "IRight=80", "IBottom=60"};
        lines.insert(lines.end(), dialogExtras.begin(), dialogExtras.end());
        for (const std::string& line : {std::string("end"), std::string("Object=Web"), std::string("Left=30"),
                                        std::string("Top=20"), std::string("Width=40"), std::string("Height=10"),
                                        "Startpage=" + m_server.Url("/start.html"), std::string("end")})
            lines.push_back(line);
        return lines;
    }

    // What the normal state does to the main window's skin, in its order.
    static void ApplySkinAsAState(TWXMainWindow& main)
    {
        // The order matters: the picture and its transparency are settled before SetShape, which
        // comes last and cuts the window by them.
        TWyvForm& form = main.Form();
        const TXMainDialog& dialog = *main.MainDialog;
        form.Graphic->StretchRect = {dialog.ILeft, dialog.ITop, dialog.IRight, dialog.IBottom};
        form.Graphic->SetFileName(dialog.Bitmap);
        form.Graphic->SetTransparencyMode(4);
        form.SetAlphaThreshold(100);
        form.SetShape(4);
    }
};

TEST_F(MainWindowSkinTest, TheWindowIsRectangularUntilAStateCutsItByTheTransparentColour)
{
    WriteSkin();
    auto& main = Make(Description());
    ShowAndWaitFor("/start.html");
    EXPECT_EQ(main.Form().Graphic->TransparentColor(), static_cast<TColor>(Magenta)) << "InvisibleColor";
    EXPECT_TRUE(main.Form().Graphic->NineSlice()) << "set at every show";
    // 0,0 lies in the magenta block and 99,79 is the last pixel of the 100 x 80 window, so
    // covering both shows that nothing has been cut yet.
    const auto before = BoundingShape(main.Form().Widget());
    EXPECT_TRUE(Covers(before, 0, 0) && Covers(before, 99, 79)) << "rectangular before any state";

    ApplySkinAsAState(main);
    std::vector<XRect> shape;
    // The new shape reaches the X server only after some turns of the event loop. The lambda
    // stores each reading in shape, so the points below are checked against the one that met the
    // condition.
    ASSERT_TRUE(SpinUntil(
        [&] {
            shape = BoundingShape(main.Form().Widget());
            return !Covers(shape, 0, 0);
        },
        3000))
        << "the magenta corner is cut out";
    // The points sit on the edge of the cut: 9,9 is the last magenta pixel, while 10,0 and 0,10
    // are the first ones outside the block and must remain.
    const struct {
        int x, y;
        bool inside;
    } points[] = {{0, 0, false}, {9, 9, false}, {10, 0, true}, {0, 10, true}, {99, 79, true}, {50, 5, true}};
    for (const auto& p : points)
        EXPECT_EQ(Covers(shape, p.x, p.y), p.inside) << p.x << "," << p.y;
}

TEST_F(MainWindowSkinTest, TheSkinIsPaintedAroundThePageAndTheGrowthComesFromTheCachedImage)
{
    WriteSkin();
    auto& main = Make(Description());
    ShowAndWaitFor("/start.html");
    ApplySkinAsAState(main);
    GtkWidget* window = main.Form().Widget();
    // The first pixel is polled until the skin has been painted; the second can then be read at
    // once. 50,5 is above row 40 and blue, 50,70 below it and red.
    EXPECT_TRUE(SpinUntil([&] { return ScreenPixel(window, 50, 5) == SkinBlue; }, 3000))
        << std::hex << ScreenPixel(window, 50, 5);
    EXPECT_EQ(ScreenPixel(window, 50, 70), SkinRed);

    // A missing skin counts with the size of the cache's fallback picture (100 x 100).
    main.SetSize(140, 90);
    // The window is now 140 x 90 against a 100 x 80 skin, so the page's 40 x 10 grows by 40 and 10
    // to 80 x 20.
    main.MainWeb->Relayout();
    EXPECT_EQ(main.WebPanelBounds().width, 40 + 40);
    EXPECT_EQ(main.WebPanelBounds().height, 10 + 10);
    // With 100 x 100 assumed for the missing picture, the width still grows by 140 - 100 = 40, but
    // the height changes by 90 - 100 = -10 and the panel ends up 0 high.
    main.MainDialog->Bitmap = "Graphics\\missing.bmp";
    main.MainWeb->Relayout();
    EXPECT_EQ(main.WebPanelBounds().width, 40 + 40);
    EXPECT_EQ(main.WebPanelBounds().height, 10 - 10);
}

TEST_F(MainWindowSkinTest, BitmapsArePreloadedIntoTheImageCache)
{
    WriteSkin();
    std::vector<std::string> lines = Description();
    for (const char* line : {"Object=Bitmaps", "Graphics\\SKIN.bmp", "end"})
        lines.emplace_back(line);
    // Taken before the window is made, so that the difference counts only its own decoding. The
    // dialog and the Bitmaps list name the same file in different case, and both together may
    // decode it just once.
    const int64_t decodes = MediaList().DecodeCount();
    auto& main = Make(lines);
    EXPECT_EQ(main.Bitmaps->GetCount(), 1u);
    EXPECT_GE(MediaList().IndexOf("Graphics\\skin.bmp"), 0) << "cached under its name, in any case";
    EXPECT_EQ(MediaList().DecodeCount(), decodes + 1);
}

TEST_F(MainWindowSkinTest, TheStartSoundPlaysThroughTheSoundPlayerAndTheExitSoundToItsEnd)
{
    m_dir.write("Sounds/start.wav", Wave(100));
    m_dir.write("Sounds/exit.wav", Wave(100));
    SoundOutput& sound = SoundOutput::Instance();
    auto& main = Make(Description({"StartSound=Sounds\\start.wav", "ExitSound=Sounds\\Exit.wav"}));
    // The player is shared by the whole process, so its counter is compared with an earlier
    // reading instead of with a fixed number. This one has to precede the show, which starts the
    // sound.
    const int before = sound.EndCount();
    ShowAndWaitFor("/start.html");
    EXPECT_TRUE(SpinUntil([&] { return sound.EndCount() > before; }, 5000)) << "the start sound ended";
    // Read again after the start sound has ended, so that its end cannot be mistaken for that of
    // the exit sound.
    const int beforeExit = sound.EndCount();
    main.Close();
    // There is no polling here: the count must already be up when Close returns.
    EXPECT_EQ(sound.EndCount(), beforeExit + 1) << "closing waits until the exit sound has ended";
    EXPECT_EQ(m_terminations, 1);
}

TEST_F(MainWindowSkinTest, NoSoundPlaysNothing)
{
    SoundOutput& sound = SoundOutput::Instance();
    auto& main = Make(Description({"StartSound=<NoSound>", "ExitSound=<NoSound>"}));
    ShowAndWaitFor("/start.html");
    // Playing shows that no start sound is running after the show; the unchanged counter below
    // covers the exit sound, which Close would have waited for.
    EXPECT_FALSE(sound.Playing());
    const int before = sound.EndCount();
    main.Close();
    EXPECT_EQ(sound.EndCount(), before);
}

}
}
