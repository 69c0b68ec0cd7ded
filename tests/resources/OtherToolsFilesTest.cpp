// Files made by ImageMagick and Pillow (tests/resources/fixtures, with the script that made
// them): our reader must see the pixels Pillow sees, and our writer must give back the files.
#include "IconFixtures.h"

#include "resources/ResourceGraphics.h"

#include <support/ScratchDir.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace fab::test {
namespace {

using OtherToolsFilesTest = ResourcesTest;

// Opaque, with a different value in each colour channel, so swapped channels show up in the
// comparison.
constexpr uint32_t Backdrop = 0xFF123456u;

// An empty read is recorded as a failure but does not stop the caller, because gtest's ASSERT
// macros cannot be used in a function that returns a value.
Bytes Fixture(const std::string& name)
{
    const std::string text = ReadFileBytes(std::filesystem::path(RESOURCE_FIXTURES) / name);
    EXPECT_FALSE(text.empty()) << name;
    return Bytes(text.begin(), text.end());
}

// Copies everything from `offset` to the end; `offset` must not exceed the size of `b`.
Bytes From(const Bytes& b, size_t offset) { return Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset), b.end()); }

// The pixels Pillow decoded, as 0xAARRGGBB.
std::vector<uint32_t> PillowPixels(const std::string& name)
{
    const Bytes rgba = Fixture(name + ".rgba");
    std::vector<uint32_t> pixels(rgba.size() / 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = &rgba[4 * i];
        // The file holds red, green, blue, alpha in that order, so the bytes 12 34 56 FF (hex)
        // become 0xFF123456.
        pixels[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    return pixels;
}

std::vector<uint32_t> Opaque(std::vector<uint32_t> pixels)
{
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    return pixels;
}

// Pillow's pixels over the backdrop; each channel within 1 of `drawn` counts as equal.
int DifferingPixels(const std::vector<uint32_t>& drawn, const std::vector<uint32_t>& pillow)
{
    int differing = 0;
    for (size_t i = 0; i < drawn.size() && i < pillow.size(); ++i) {
        const uint32_t alpha = pillow[i] >> 24;
        for (int shift : {16, 8, 0}) {
            // Shifts bind tighter than `&`, so each term picks out one channel. Red 200 at alpha
            // 128 over the backdrop's 18 gives (200 * 128 + 18 * 127) / 255 = 109, and a drawn
            // value from 108 to 110 passes.
            const int over = static_cast<int>(((pillow[i] >> shift & 0xFF) * alpha + (Backdrop >> shift & 0xFF) * (255 - alpha)) / 255);
            if (std::abs(over - static_cast<int>(drawn[i] >> shift & 0xFF)) > 1) {
                ++differing;
                // One bad channel is enough; going on would count the same pixel up to three
                // times.
                break;
            }
        }
    }
    // Pixels that only one side has count as differing, so an image of the wrong size cannot pass
    // on its common part. The larger size comes first because the subtraction is unsigned.
    return differing + static_cast<int>(drawn.size() > pillow.size() ? drawn.size() - pillow.size() : pillow.size() - drawn.size());
}

TEST_F(OtherToolsFilesTest, BitmapsReadAsPillowReadsThemAndSaveUnchanged)
{
    const char* names[] = {"bmp1", "bmp4", "bmp8", "bmp555", "bmp565", "bmp565v4", "bmp565v5", "bmp24", "bmp24td",
                           "bmp32v5", "bmp4v5", "bmprle8", "bmprle4", "bmpcore24", "bmpcore4"};
    for (const std::string name : names) {
        SCOPED_TRACE(name);
        const Bytes file = Fixture(name + ".bmp");
        // A bitmap resource is the file without its 14-byte file header, so the data starts at the
        // information header.
        const Bytes dib = From(file, 14);
        TBitmapResource bitmap(nullptr, 1, dib.size(), dib.data(), 2);
        TPicture picture;
        bitmap.GetPicture(picture);
        // Bitmap resources are drawn opaque, whatever a fourth byte holds.
        EXPECT_EQ(picture.Bitmap().Pixels().Pixels, Opaque(PillowPixels(name)));
        MemoryStream saved;
        bitmap.SaveToStream(saved);
        // Saving has to rebuild those 14 bytes, including the offset of the pixel rows, which
        // depends on the header size and colour table of each fixture.
        EXPECT_EQ(saved.bytes(), file);

        TBitmap read;
        MemoryStream stream(file);
        read.LoadFromStream(stream);
        EXPECT_EQ(read.Pixels(), picture.Bitmap().Pixels()) << "a bitmap file reads as its resource does";
    }
}

TEST_F(OtherToolsFilesTest, IconsDrawAsPillowShowsThemAndSaveUnchanged)
{
    ScratchDir dir;
    for (const std::string name : {"icon1", "icon4", "icon8"}) {
        SCOPED_TRACE(name);
        const Bytes file = Fixture(name + ".ico");
        // Offset 18 is the 6-byte directory header plus 12 bytes into the first entry, where the
        // position of the image is stored.
        MemoryStream data(From(file, U32At(file, 18)));
        TExIcon icon;
        icon.LoadFromStream(data);
        // Draw works on what the target already holds, so transparent pixels must leave the
        // backdrop visible.
        PixelImage drawn(32, 32, Backdrop);
        icon.Draw(drawn, {0, 0, 32, 32});
        EXPECT_EQ(DifferingPixels(drawn.Pixels, PillowPixels(name)), 0);
        const auto saved = dir.path() / (name + ".ico");
        icon.SaveToFile(saved.string());
        EXPECT_EQ(ReadFileBytes(saved), std::string(file.begin(), file.end()));
    }
}

// Most tools leave the count of colours used at 0 for a full table; these tools wrote 256.
TEST_F(OtherToolsFilesTest, EightBitFilesWithoutAColourCountTakeTheWholeTable)
{
    Bytes bitmapFile = Fixture("bmp8.bmp");
    // The colour count lies 32 bytes into the information header. If it were already 0, clearing
    // it below would test nothing.
    ASSERT_EQ(U32At(bitmapFile, 14 + 32), 256u);
    std::fill_n(bitmapFile.begin() + 14 + 32, 4, 0);
    const Bytes dib = From(bitmapFile, 14);
    TBitmapResource bitmap(nullptr, 1, dib.size(), dib.data(), 2);
    TPicture picture;
    bitmap.GetPicture(picture);
    EXPECT_EQ(picture.Bitmap().Pixels().Pixels, Opaque(PillowPixels("bmp8")));

    Bytes iconFile = Fixture("icon8.ico");
    const size_t image = U32At(iconFile, 18);
    ASSERT_EQ(U32At(iconFile, image + 32), 256u);
    // The same field in the icon's image, which has no 14-byte file header before it but starts at
    // the offset its directory gives.
    std::fill_n(iconFile.begin() + static_cast<std::ptrdiff_t>(image + 32), 4, 0);
    MemoryStream data(From(iconFile, image));
    TExIcon icon;
    icon.LoadFromStream(data);
    PixelImage drawn(32, 32, Backdrop);
    icon.Draw(drawn, {0, 0, 32, 32});
    EXPECT_EQ(DifferingPixels(drawn.Pixels, PillowPixels("icon8")), 0);
}

TEST_F(OtherToolsFilesTest, CursorsOfAnySizeSaveAsTheirFiles)
{
    const std::tuple<std::string, uint16_t, uint16_t> cases[] = {{"cursor48.cur", 7, 11}, {"cursor32a.cur", 3, 4}};
    for (const auto& [name, x, y] : cases) {
        SCOPED_TRACE(name);
        const Bytes file = Fixture(name);
        // In a cursor file the directory entry keeps the hot spot at offsets 10 and 12, where an
        // icon file has planes and bits per pixel.
        ASSERT_EQ((std::pair{U16At(file, 10), U16At(file, 12)}), (std::pair{x, y}));
        // Resource data carries the hot spot as four bytes in front of the image. Saving must move
        // it back into the directory entry for the bytes to match the file.
        const Bytes data = WithHotSpot(x, y, From(file, U32At(file, 18)));
        TCursorResource cursor(nullptr, 1, data.size(), data.data(), 1);
        MemoryStream saved;
        cursor.SaveToStream(saved);
        EXPECT_EQ(saved.bytes(), file);
    }
}

TEST_F(OtherToolsFilesTest, CursorWithAlphaBlendsByIt)
{
    const Bytes file = Fixture("cursor32a.cur");
    MemoryStream data(WithHotSpot(3, 4, From(file, U32At(file, 18))));
    TExCursor cursor;
    cursor.LoadFromStream(data);
    PixelImage drawn(32, 32, Backdrop);
    cursor.Draw(drawn, {0, 0, 32, 32});
    // Partly transparent pixels are compared after blending, with the rounding difference of 1
    // that DifferingPixels allows.
    EXPECT_EQ(DifferingPixels(drawn.Pixels, PillowPixels("cursor32a")), 0);
}

}
}
