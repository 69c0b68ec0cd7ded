/*
 * Loads hand-built icon and cursor data into picture objects and checks what they draw, report and
 * save. Most tests wrap bytes from MakeIconData in a MemoryStream, for cursors with a hot spot in
 * front, load them and draw onto a PixelImage filled with Backdrop, where an untouched pixel is
 * easy to recognise. Loading accepts data that can't be decoded; the error comes from the first
 * call that needs the handle, so several tests load bad data and expect the failure later.
 * ErrorText makes the exact message part of what is checked.
 */
#include "IconFixtures.h"

#include "resources/ExGraphics.h"

#include <support/ScratchDir.h>

#include <gtest/gtest.h>

namespace fab::test {
namespace {

using ExGraphicsTest = ResourcesTest;

// The alpha is 0x80 and not opaque so that tests see what drawing does to it. A replaced pixel
// becomes opaque, while an inverted one keeps its alpha: 12, 34, 56 turn into ED, CB, A9 and the
// result is 0x80EDCBA9.
constexpr uint32_t Backdrop = 0x80123456u;

// A 2 x 2 icon of four bits: red, green / kept, blue (VGA indices 9, 10, 12).
Bytes ColourIcon()
{
    return MakeIconData({2, 2, 4, SystemPalette16(), {9, 10, 0, 12}, {0, 0, 1, 0}});
}

// A 2 x 2 monochrome icon: white, black / inverted, kept.
Bytes MonochromeIcon()
{
    // Where the mask is 0 the colour replaces the target. Where it is 1 the colour is XORed onto
    // it, so index 1 (white) inverts and index 0 (black) keeps.
    return MakeIconData({2, 2, 1, BlackWhite(), {1, 0, 1, 0}, {0, 0, 1, 1}});
}

// The stream is gone when the icon is returned, and the tests decode only afterwards, so the icon
// has to hold the bytes itself.
TExIcon LoadIcon(const Bytes& data)
{
    MemoryStream stream(data);
    TExIcon icon;
    icon.LoadFromStream(stream);
    return icon;
}

TEST(DibTest, RowBytes)
{
    // Rows are rounded up to whole 32-bit units: 33 pixels of 8 bits are 264 bits, which become
    // 288 bits or 36 bytes, while 32 pixels of 4 bits fill 16 bytes exactly. A width of zero gives
    // zero.
    const std::tuple<int, int, int64_t> cases[] = {{1, 1, 4}, {32, 4, 16}, {33, 8, 36}, {32, 1, 4}, {3, 24, 12}, {0, 8, 0}};
    for (auto [pixels, bits, bytes] : cases)
        EXPECT_EQ(DibRowBytes(pixels, bits, 32), bytes) << pixels << " x " << bits;
}

TEST_F(ExGraphicsTest, PalettesHaveTheStandardEntries)
{
    const Palette& p = SystemPalette256();
    ASSERT_EQ(p.size(), 256u);
    EXPECT_EQ(p[8], (PaletteEntry{0xB0, 0x88, 0x50, 0}));
    EXPECT_EQ(p[10], (PaletteEntry{0x2C, 0x00, 0x00, 0}));
    EXPECT_EQ(p[216], (PaletteEntry{0xC0, 0xFF, 0xFF, 0}));
    EXPECT_EQ(p[217], (PaletteEntry{0x11, 0x11, 0x11, 0}));
    EXPECT_EQ(p[245], (PaletteEntry{0xFF, 0xB6, 0x55, 0}));
    EXPECT_EQ(p[255], (PaletteEntry{0xFF, 0xFF, 0xFF, 0}));
    EXPECT_EQ(TwoColourPalette(), BlackWhite());
    const Palette& vga = SystemPalette16();
    ASSERT_EQ(vga.size(), 16u);
    EXPECT_EQ(vga[7], (PaletteEntry{0xC0, 0xC0, 0xC0, 0}));
    EXPECT_EQ(vga[8], (PaletteEntry{0x80, 0x80, 0x80, 0}));
    // Entries list red, green and blue in that order. ColourIcon depends on index 9 being red and
    // 12 being blue.
    EXPECT_EQ(vga[9], (PaletteEntry{0xFF, 0, 0, 0}));
    EXPECT_EQ(vga[12], (PaletteEntry{0, 0, 0xFF, 0}));
}

TEST_F(ExGraphicsTest, NewIconIsEmptyAndResizableUntilLoaded)
{
    TExIcon icon;
    EXPECT_TRUE(icon.GetEmpty());
    EXPECT_EQ(icon.GetWidth(), 32);
    EXPECT_EQ(icon.GetHeight(), 32);
    EXPECT_EQ(icon.GetPixelFormat(), TPixelFormat::pf4bit);
    // The size can be set only while no image is loaded; afterwards it comes from the data and
    // setting it raises an error.
    icon.SetWidth(16);
    icon.SetHeight(48);
    EXPECT_EQ(icon.GetWidth(), 16);
    EXPECT_EQ(icon.GetHeight(), 48);
    EXPECT_EQ(ErrorText([&] { icon.SaveToStream(*std::make_unique<MemoryStream>()); }), "Invalid ex icon");

    MemoryStream data(ColourIcon());
    icon.LoadFromStream(data);
    EXPECT_FALSE(icon.GetEmpty());
    EXPECT_EQ(ErrorText([&] { icon.SetWidth(8); }), "Can't resize icon");
    EXPECT_EQ(ErrorText([&] { icon.SetHeight(8); }), "Can't resize icon");
    EXPECT_EQ(icon.GetWidth(), 2);
    // The header in the data says 4 rows, because it counts the mask rows as well as the colour
    // rows. The icon reports half of that.
    EXPECT_EQ(icon.GetHeight(), 2);
    EXPECT_EQ(icon.GetBitsPerPixel(), 4);
    EXPECT_EQ(icon.GetColorCount(), 16);
    EXPECT_EQ(icon.GetPalette(), SystemPalette16());
    EXPECT_EQ(ErrorText([&] { icon.LoadFromClipboardFormat(); }), "Clipboard not supported for icons");
    EXPECT_EQ(ErrorText([&] { icon.SaveToClipboardFormat(); }), "Clipboard not supported for icons");
}

TEST_F(ExGraphicsTest, ColourIconDrawsThroughItsMask)
{
    TExIcon icon = LoadIcon(ColourIcon());
    PixelImage target(2, 2, Backdrop);
    icon.Draw(target, {0, 0, 2, 2});
    // The third pixel has mask 1 and a black index, so the backdrop shows through with its alpha
    // unchanged.
    EXPECT_EQ(target.Pixels, (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, Backdrop, 0xFF0000FFu}));

    // The rectangle {1, 0, 5, 4} is 4 x 4, so each icon pixel covers 2 x 2 target pixels. Red
    // takes columns 1 and 2 of rows 0 and 1, green columns 3 and 4, and column 0 lies outside.
    PixelImage stretched(5, 4, Backdrop);
    icon.Draw(stretched, {1, 0, 5, 4});
    EXPECT_EQ(stretched.At(0, 0), Backdrop);
    EXPECT_EQ(stretched.At(2, 1), 0xFFFF0000u);
    EXPECT_EQ(stretched.At(3, 0), 0xFF00FF00u);
    EXPECT_EQ(stretched.At(1, 3), Backdrop);
    EXPECT_EQ(stretched.At(4, 3), 0xFF0000FFu);
}

TEST_F(ExGraphicsTest, MonochromeIconAndsThenInverts)
{
    TExIcon icon = LoadIcon(MonochromeIcon());
    EXPECT_EQ(icon.GetPixelFormat(), TPixelFormat::pf1bit);
    PixelImage target(3, 3, Backdrop);
    // Right and bottom are exclusive: {1, 1, 3, 3} covers 2 x 2 pixels and leaves the first row
    // and column alone.
    icon.Draw(target, {1, 1, 3, 3});
    EXPECT_EQ(target.Pixels, (std::vector<uint32_t>{Backdrop, Backdrop, Backdrop, Backdrop, 0xFFFFFFFFu, 0xFF000000u,
                                                    Backdrop, 0x80EDCBA9u, Backdrop}));
}

TEST_F(ExGraphicsTest, LoadTakesTheRestOfTheStream)
{
    Bytes prefixed = {0xAA, 0xBB, 0xCC};
    const Bytes icon = ColourIcon();
    prefixed.insert(prefixed.end(), icon.begin(), icon.end());
    MemoryStream stream(prefixed);
    // Loading starts at the current position and runs to the end, so the three bytes in front must
    // not turn up in the saved data.
    stream.Seek(3);
    TExIcon loaded;
    loaded.LoadFromStream(stream);
    MemoryStream saved;
    loaded.SaveToStream(saved);
    EXPECT_EQ(saved.bytes(), icon);
}

TEST_F(ExGraphicsTest, BadIconDataFailsOnlyWhenAHandleIsNeeded)
{
    // Icons of 24 bits are refused, but only on decoding. LoadIcon passes, and then drawing,
    // asking for the width and asking for the handle each raise the same error.
    TExIcon deep = LoadIcon(MakeIconData({2, 2, 24, {}, {0xFF0000, 0xFF00, 0xFF, 0}, {0, 0, 0, 0}}));
    PixelImage target(2, 2, Backdrop);
    EXPECT_EQ(ErrorText([&] { deep.Draw(target, {0, 0, 2, 2}); }), "Invalid pixel format for ExIcon");
    EXPECT_EQ(ErrorText([&] { deep.GetWidth(); }), "Invalid pixel format for ExIcon");
    EXPECT_EQ(deep.SharedImage()->Handle, nullptr) << "the image keeps no handle";
    EXPECT_EQ(ErrorText([&] { deep.GetHandle(); }), "Invalid pixel format for ExIcon") << "retried, failing again";

    // The length decides the outcome. A full 40-byte header with nothing behind it gives a null
    // handle and draws nothing, 39 bytes are too few to read the header, and data one byte short
    // of the complete image is an invalid icon.
    Bytes headerOnly = ColourIcon();
    headerOnly.resize(40);
    TExIcon bare = LoadIcon(headerOnly);
    EXPECT_EQ(bare.GetHandle(), nullptr);
    bare.Draw(target, {0, 0, 2, 2});
    EXPECT_EQ(target.Pixels, std::vector<uint32_t>(4, Backdrop));

    headerOnly.resize(39);
    EXPECT_EQ(ErrorText([&] { LoadIcon(headerOnly).GetHandle(); }), "Stream read error");

    Bytes truncated = ColourIcon();
    truncated.resize(truncated.size() - 1);
    EXPECT_EQ(ErrorText([&] { LoadIcon(truncated).GetHandle(); }), "Invalid Icon");
}

TEST_F(ExGraphicsTest, CursorHasTheSystemSize)
{
    TExCursor cursor;
    EXPECT_TRUE(cursor.GetEmpty());
    EXPECT_TRUE(cursor.Transparent);
    // A cursor reports the system size whatever it holds, so its size can't be set even while it
    // is empty.
    EXPECT_EQ(cursor.GetWidth(), 32);
    EXPECT_EQ(cursor.GetHeight(), 32);
    EXPECT_EQ(ErrorText([&] { cursor.SetWidth(16); }), "Can't set cursor size");
    EXPECT_EQ(ErrorText([&] { cursor.SetHeight(16); }), "Can't set cursor size");
    EXPECT_EQ(ErrorText([&] { cursor.LoadFromClipboardFormat(); }), "Can't get cursor on clipboard");
    EXPECT_EQ(ErrorText([&] { cursor.SaveToClipboardFormat(); }), "Can't put cursor on clipboard");
    MemoryStream out;
    EXPECT_EQ(ErrorText([&] { cursor.SaveToStream(out); }), "Invalid cursor");

    // Loading zero bytes is no error. The cursor no longer counts as empty, yet it has no handle,
    // and drawing it leaves the target alone.
    MemoryStream nothing;
    cursor.LoadFromStream(nothing);
    EXPECT_FALSE(cursor.GetEmpty());
    EXPECT_EQ(cursor.GetHandle(), nullptr);
    PixelImage target(2, 2, Backdrop);
    cursor.Draw(target, {0, 0, 2, 2});
    EXPECT_EQ(target.Pixels, std::vector<uint32_t>(4, Backdrop));

    // Ten bytes are too few for a hot spot and a header. As with icons, the load itself passes and
    // the handle fails.
    MemoryStream garbage(Bytes(10, 7));
    cursor.LoadFromStream(garbage);
    EXPECT_EQ(ErrorText([&] { cursor.GetHandle(); }), "Invalid cursor");
}

TEST_F(ExGraphicsTest, CursorDrawsAtItsOwnSizeAndSavesItsData)
{
    const Bytes data = WithHotSpot(1, 0, MonochromeIcon());
    MemoryStream stream(data);
    TExCursor cursor;
    cursor.LoadFromStream(stream);
    EXPECT_EQ(cursor.GetWidth(), 32);
    PixelImage target(3, 3, Backdrop);
    // Only the top left corner of the rectangle counts. {1, 1, 2, 2} is a single pixel, yet the 2
    // x 2 cursor also paints (2, 1) and (1, 2).
    cursor.Draw(target, {1, 1, 2, 2});
    EXPECT_EQ(target.At(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(target.At(2, 1), 0xFF000000u);
    EXPECT_EQ(target.At(1, 2), 0x80EDCBA9u);
    EXPECT_EQ(target.At(2, 2), Backdrop);
    ASSERT_NE(cursor.GetHandle(), nullptr);
    EXPECT_EQ(cursor.GetHandle()->HotSpotX, 1);
    MemoryStream saved;
    cursor.SaveToStream(saved);
    // The saved data includes the four bytes of hot spot in front of the image.
    EXPECT_EQ(saved.bytes(), data);
}

// 32-bit cursors blend by their alpha; without any alpha they keep the masks.
TEST_F(ExGraphicsTest, CursorOfThirtyTwoBitsBlendsOnlyWithAlpha)
{
    // The first two cases have no alpha, so the mask decides: with 1 the colour is XORed onto the
    // backdrop, with 0 it replaces it. In the third, white at alpha 0x80 adds 128 to the backdrop
    // scaled by 127/255: red is 128 + 9 = 0x89, and the alpha 128 + 64 = 0xC0. In the fourth the
    // mask is 1 but the pixel has alpha, so white is drawn and not XORed.
    const struct {
        uint32_t Pixel;
        uint8_t Mask;
        uint32_t Drawn;
    } cases[] = {{0x00808000u, 1, Backdrop ^ 0x808000u}, {0x00808000u, 0, 0xFF808000u},
                 {0x80FFFFFFu, 0, 0xC0899AABu}, {0xFFFFFFFFu, 1, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        // The second pixel carries alpha for the cases that have it, so the first is judged alone.
        const uint32_t other = c.Pixel >> 24 ? 0xFF000000u : 0;
        MemoryStream data(WithHotSpot(0, 0, MakeIconData({2, 1, 32, {}, {c.Pixel, other}, {c.Mask, 1}})));
        TExCursor cursor;
        cursor.LoadFromStream(data);
        // The target is one pixel wide, so the second pixel falls outside it. It only affects
        // whether the image as a whole has alpha.
        PixelImage target(1, 1, Backdrop);
        cursor.Draw(target, {0, 0, 1, 1});
        EXPECT_EQ(target.At(0, 0), c.Drawn) << std::hex << c.Pixel << " mask " << int{c.Mask};
    }
}

TEST_F(ExGraphicsTest, AssignSharesTheImage)
{
    auto first = std::make_unique<TExIcon>(LoadIcon(ColourIcon()));
    TExIcon second;
    int changes = 0;
    second.OnChange = [&](TGraphic&) { ++changes; };
    second.Assign(first.get());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(second.SharedImage(), first->SharedImage());
    first.reset();
    EXPECT_EQ(second.GetBitsPerPixel(), 4) << "the image lives while one picture holds it";

    TBitmap bitmap(PixelImage(1, 1));
    // An icon raises an error for a source it can't take, nil included. A cursor differs: it
    // ignores a bitmap without an error, and nil empties it.
    EXPECT_EQ(ErrorText([&] { second.Assign(&bitmap); }), "Cannot assign a TBitmap to a TExIcon");
    EXPECT_EQ(ErrorText([&] { second.Assign(nullptr); }), "Cannot assign a nil to a TExIcon");

    TExCursor cursor;
    MemoryStream data(WithHotSpot(0, 0, MonochromeIcon()));
    cursor.LoadFromStream(data);
    const TCursorImage* before = cursor.SharedImage();
    cursor.Assign(&bitmap);
    EXPECT_EQ(cursor.SharedImage(), before) << "a source it cannot take changes nothing";
    TExCursor copy;
    copy.Assign(&cursor);
    EXPECT_EQ(copy.SharedImage(), before);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.GetEmpty());
}

TEST_F(ExGraphicsTest, AssignCopiesTheFieldsAndNotifies)
{
    // Width and height differ so that mixing them up would show.
    TExIcon source = LoadIcon(MakeIconData({3, 5, 8, SystemPalette256(), std::vector<uint32_t>(15, 7), std::vector<uint8_t>(15, 0)}));
    ASSERT_NE(source.GetHandle(), nullptr);
    TExIcon icon;
    icon.Assign(&source);
    EXPECT_EQ(std::tuple(icon.GetWidth(), icon.GetHeight(), icon.GetPixelFormat()), std::tuple(3, 5, TPixelFormat::pf8bit));

    TExCursor cursor, other;
    MemoryStream data(WithHotSpot(0, 0, MonochromeIcon()));
    other.LoadFromStream(data);
    int changes = 0;
    cursor.OnChange = [&](TGraphic&) { ++changes; };
    TBitmap bitmap(PixelImage(1, 1));
    // The number is how often OnChange must fire. Another cursor and nil each change the picture
    // once; the bitmap is ignored, so nothing is raised. Nil comes second, when there is an image
    // to drop.
    const std::pair<const TGraphic*, int> sources[] = {{&other, 1}, {nullptr, 1}, {&bitmap, 0}};
    for (const auto& [from, raised] : sources) {
        changes = 0;
        cursor.Assign(from);
        EXPECT_EQ(changes, raised) << (from ? from->ClassName() : "nil");
    }
}

TEST_F(ExGraphicsTest, LoadingDropsTheCachedPalette)
{
    TExIcon icon = LoadIcon(ColourIcon());
    // Reading the palette before the second load gives the icon a chance to remember it. Without
    // this call a stale palette could not show up below.
    EXPECT_EQ(icon.GetPalette(), SystemPalette16());
    MemoryStream other(MonochromeIcon());
    icon.LoadFromStream(other);
    EXPECT_EQ(icon.GetPalette(), BlackWhite());
}

TEST_F(ExGraphicsTest, SaveToFileWritesAnIconFile)
{
    ScratchDir dir;
    // The colour count in an icon file is a single byte, so 256 colours are written as 0.
    const struct {
        Bytes Data;
        uint8_t Colors;
        uint16_t Bits;
    } cases[] = {{ColourIcon(), 16, 4},
                 {MakeIconData({2, 2, 8, SystemPalette256(), {1, 2, 3, 4}, {0, 0, 0, 0}}), 0, 8},
                 {MonochromeIcon(), 2, 1}};
    for (const auto& c : cases) {
        const auto file = dir.path() / "saved.ico";
        LoadIcon(c.Data).SaveToFile(file.string());
        const std::string text = ReadFileBytes(file);
        const Bytes bytes(text.begin(), text.end());
        // A 6-byte directory and one 16-byte entry make 22 bytes in front of the image data. That
        // is also the image offset stored in the entry at byte 18.
        ASSERT_EQ(bytes.size(), 22 + c.Data.size());
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0, 0, 1, 0, 1, 0}));
        EXPECT_EQ(bytes[6], 2);
        EXPECT_EQ(bytes[7], 2);
        EXPECT_EQ(bytes[8], c.Colors);
        EXPECT_EQ(U16At(bytes, 10), 1);
        EXPECT_EQ(U16At(bytes, 12), c.Bits);
        EXPECT_EQ(U32At(bytes, 14), c.Data.size());
        EXPECT_EQ(U32At(bytes, 18), 22u);
        EXPECT_EQ(Bytes(bytes.begin() + 22, bytes.end()), c.Data);
    }
    // The icon is checked before the file is touched: an empty one creates no file, and one that
    // can't be decoded leaves an existing file alone.
    EXPECT_EQ(ErrorText([&] { TExIcon().SaveToFile((dir.path() / "none.ico").string()); }), "Invalid ex icon");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.ico"));
    const auto kept = dir.write("kept.ico", "old");
    TExIcon deep = LoadIcon(MakeIconData({2, 2, 24, {}, {1, 2, 3, 4}, {0, 0, 0, 0}}));
    EXPECT_EQ(ErrorText([&] { deep.SaveToFile(kept.string()); }), "Invalid pixel format for ExIcon");
    EXPECT_EQ(ReadFileBytes(kept), "old") << "a failed save leaves the file as it was";
}

TEST_F(ExGraphicsTest, ImageDataIsRebuiltFromAHandle)
{
    TExIcon source = LoadIcon(ColourIcon());
    TExIcon rebuilt;
    // The picture gets a handle but no data, so saving has to write the image from the handle.
    rebuilt.NewImage(source.GetHandle(), nullptr);
    MemoryStream data;
    rebuilt.SaveToStream(data);
    Bytes expected = ColourIcon();
    // Byte 20 of the header holds the image size. Two rows of 2 pixels, each padded to 4 bytes,
    // make 8; the mask rows are not counted.
    PutU32(expected.data() + 20, 8);
    EXPECT_EQ(data.bytes(), expected) << "pixels of the standard palette come back as they were, with the image size";

    MemoryStream cursorData(WithHotSpot(3, 4, MonochromeIcon()));
    TExCursor cursor;
    cursor.LoadFromStream(cursorData);
    TExCursor fromHandle;
    fromHandle.NewImage(cursor.GetHandle(), nullptr);
    MemoryStream saved;
    fromHandle.SaveToStream(saved);
    Bytes expectedCursor = WithHotSpot(3, 4, MonochromeIcon());
    // The same field lies at 24 here, because the hot spot takes the first four bytes.
    PutU32(expectedCursor.data() + 24, 8);
    EXPECT_EQ(saved.bytes(), expectedCursor);
}

TEST_F(ExGraphicsTest, PaletteFromDibHeader)
{
    EXPECT_EQ(PaletteFromDibHeader(MonochromeIcon()), BlackWhite());
    EXPECT_TRUE(PaletteFromDibHeader(MakeIconData({1, 1, 24, {}, {0}, {0}})).empty());
    Bytes claimsMore = MonochromeIcon();
    // Byte 32 holds the number of colours used. A count larger than the data can hold must raise
    // an error and not read past the end.
    PutU32(claimsMore.data() + 32, 100000);
    EXPECT_THROW(PaletteFromDibHeader(claimsMore), ResourceError);
    EXPECT_THROW(PaletteFromDibHeader(Bytes(12, 0)), ResourceError);
    Bytes longHeader = MonochromeIcon();
    // The first field is the header's own length. Claiming 108 must not move the place where the
    // colours are read.
    PutU32(longHeader.data(), 108);
    EXPECT_EQ(PaletteFromDibHeader(longHeader), BlackWhite()) << "the table is read right after 40 bytes";
}

}
}
