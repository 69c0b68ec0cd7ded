// The image cache and the skin image: decoding by extension, hits, misses, the fallback,
// the purge, and the transparency passes.
#include <cstdlib>

#include <gtest/gtest.h>
#include <unistd.h>

#include "SkinTestUtils.h"
#include "platform/ProcessFolders.h"
#include "skinwin/KUtilities.h"
#include "support/ScratchDir.h"
#include "support/SkinFixtureFiles.h"
#include "support/TestFolders.h"

namespace fab::test {
namespace {

// Opaque ARGB values, compared directly with decoded pixels. The lowest byte is blue.
constexpr TColor32 Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu;

// Each test has a cache of its own, apart from the shared MediaList(), so entry indexes, hit
// counts and decode counts start from zero. BaseDir is a subfolder of the scratch folder, which
// leaves the scratch folder itself free to serve as the current folder.
class MediaListTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedBase = BaseDir;
        BaseDir = (m_dir.path() / "base").string() + "/";
        std::filesystem::create_directories(BaseDir);
        // The cache is given the fallback picture when it is made. Requests that cannot be met
        // must return this picture.
        m_cache = std::make_unique<KMediaList>(NoImage());
    }
    void TearDown() override { BaseDir = m_savedBase; }

    std::filesystem::path Base(const std::string& name) const { return std::filesystem::path(BaseDir) / name; }

    ScratchDir m_dir;
    std::string m_savedBase;
    std::unique_ptr<KMediaList> m_cache;
};

TEST_F(MediaListTest, DecodesEachFormatByItsExtension)
{
    const TBitmap32 picture = BitmapFromRows({ "rgb", "bwr" }, { { 'r', Red }, { 'g', Green }, { 'b', Blue }, { 'w', White } });
    SaveBmp(picture, Base("skin.bmp"));
    SaveJpeg(TBitmap32(16, 8, Blue), Base("photo.JPG"));
    m_dir.write("base/tiny.gif", TinyGif());

    const TBitmapRef bmp = m_cache->GetBitmap("skin.bmp");
    ASSERT_EQ(bmp->Width(), 3);
    EXPECT_EQ(bmp->Bits(), picture.Bits());
    const TBitmapRef jpeg = m_cache->GetBitmap("photo.jpg");
    ASSERT_EQ(jpeg->Width(), 16);
    EXPECT_EQ(AlphaOf(jpeg->Pixel(3, 3)), 255);
    // JPEG is lossy, so the blue byte may be up to 3 away from 255, while the BMP above must match
    // in every pixel.
    EXPECT_LT(std::abs(int(jpeg->Pixel(3, 3) & 0xFF) - 255), 4) << std::hex << jpeg->Pixel(3, 3);
    const TBitmapRef gif = m_cache->GetBitmap("TINY.GIF");
    ASSERT_EQ(gif->Width(), 2);
    EXPECT_EQ(gif->Pixel(0, 0), Red);
    EXPECT_EQ(gif->Pixel(1, 0), Blue);
    EXPECT_EQ(m_cache->DecodeCount(), 3);
}

// Files made by other tools, as a designer would export them (tests/fixtures/images/make-images.sh).
TEST_F(MediaListTest, DecodesCmykJpegsAndMetafilesToTheColoursOtherDecodersShow)
{
    const std::filesystem::path images = test::SourceFolder() / "tests" / "fixtures" / "images";
    // Six 8 x 8 blocks, as ImageMagick, Pillow and gdk-pixbuf decode them.
    const TColor32 blocks[] = { Red, Green, Blue, White, 0xFF808080u, 0xFFFFC040u };
    // Compares the four bytes of two colours one by one, alpha included, and allows a difference
    // of 3 in each. 0xFF808080 and 0xFF838080 are near, 0xFF848080 is not.
    auto near = [](TColor32 a, TColor32 b) {
        for (int shift : { 0, 8, 16, 24 })
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3)
                return false;
        return true;
    };
    for (const char* name : { "blocks-ycck.jpg", "blocks-cmyk.jpg" }) {
        const TBitmapRef image = m_cache->GetBitmap((images / name).string());
        ASSERT_EQ(std::make_pair(image->Width(), image->Height()), std::make_pair(48, 8)) << name;
        // Samples the middle of each block, x 4, 12, 20 up to 44, because JPEG compression may
        // blur the colours where blocks meet.
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(near(image->Pixel(i * 8 + 4, 4), blocks[i])) << name << " block " << i << ": " << std::hex << image->Pixel(i * 8 + 4, 4);
    }
    const TBitmapRef wmf = m_cache->GetBitmap((images / "halves.wmf").string());
    ASSERT_EQ(std::make_pair(wmf->Width(), wmf->Height()), std::make_pair(40, 30));
    // The picture is 40 wide with its halves meeting at x 20. Both samples lie well away from that
    // line.
    EXPECT_EQ(wmf->Pixel(5, 15), Blue);
    EXPECT_EQ(wmf->Pixel(35, 15), Red);
    EXPECT_EQ(m_cache->DecodeCount(), 3) << "none of them is the fallback";
}

// One image of an icon file: the length of its sides in pixels and its bytes just as they are
// stored in the file.
struct IconImage {
    int Side;
    std::string Data;
};

// An icon file of the images, each with its directory entry.
std::string IconFile(const std::vector<IconImage>& images)
{
    std::string out;
    // The header of six bytes: a reserved zero, the type 1 for icons, and the number of images,
    // each in two bytes with the low byte first.
    PutLE(out, 0, 2);
    PutLE(out, 1, 2);
    PutLE(out, static_cast<uint32_t>(images.size()), 2);
    // The image data starts after the header and one 16 byte entry for each image, so with two
    // images the first one begins at 6 + 32 = 38.
    size_t offset = 6 + 16 * images.size();
    for (const IconImage& image : images) {
        // Width and height have one byte each in an entry, and the format uses 0 for 256, which
        // the remainder gives.
        PutLE(out, static_cast<uint32_t>(image.Side % 256), 1);
        PutLE(out, static_cast<uint32_t>(image.Side % 256), 1);
        PutLE(out, 0, 2);
        PutLE(out, 1, 2);
        PutLE(out, 32, 2);
        PutLE(out, static_cast<uint32_t>(image.Data.size()), 4);
        PutLE(out, static_cast<uint32_t>(offset), 4);
        // Moves on by the size just written, so that the next entry points behind this image. The
        // data must be appended in the same order as the entries or the offsets would be wrong.
        offset += image.Data.size();
    }
    for (const IconImage& image : images)
        out += image.Data;
    return out;
}

// The image of an icon as a bitmap: the bitmap without its file header, of twice its height
// for the mask that follows, all zero (opaque).
IconImage BitmapIconImage(int side, uint32_t colour)
{
    // The file header is 14 bytes long. What is left starts with the info header, whose height
    // field is at byte 8, after the header size and the width.
    std::string dib = SolidBmp(side, side, colour).substr(14);
    std::string height;
    PutLE(height, static_cast<uint32_t>(2 * side), 4);
    dib.replace(8, 4, height);
    // The mask has one bit for each pixel and its rows are padded to 32 bits. A side of 16 needs 4
    // bytes a row and 64 in all; a side of 48 needs 8 bytes a row and 384 in all.
    dib.append(static_cast<size_t>(side * ((side + 31) / 32) * 4), '\0');
    return { side, dib };
}

TEST_F(MediaListTest, IconsShowTheirLargestImageAlsoWhenItIsAPngFile)
{
    // Pillow's icon: PNG images of 16 and 32 pixels (tests/fixtures/images/make-images.sh).
    const std::string pillow = ReadFileBytes(test::SourceFolder() / "tests" / "fixtures" / "images" / "quarters.ico");
    ASSERT_GT(pillow.size(), 6u + 32u);
    // Reads four bytes as a number with the low byte first, going from the last byte to the first.
    // The bytes 26 01 00 00, in hexadecimal, give 0x126.
    auto at = [&](size_t offset) {
        size_t value = 0;
        for (size_t i = 4; i-- > 0;)
            value = value << 8 | uint8_t(pillow[offset + i]);
        return value;
    };
    ASSERT_EQ(uint8_t(pillow[6 + 16]), 32) << "the second image is the large one";
    // The second entry starts at 6 + 16. Its byte 8 holds the size of the image data and its byte
    // 12 the offset in the file, which substr takes the other way round.
    const IconImage largePng{ 32, pillow.substr(at(6 + 16 + 12), at(6 + 16 + 8)) };
    m_dir.write("base/pillow.ico", pillow);
    m_dir.write("base/smaller-bitmap.ico", IconFile({ BitmapIconImage(16, 0x00FF00), largePng }));
    m_dir.write("base/larger-bitmap.ico", IconFile({ largePng, BitmapIconImage(48, 0x00FF00) }));

    // In both files the largest image is the 32 pixel PNG with four quarters of different colours,
    // the last of them half transparent. Had the 16 pixel bitmap been chosen, the size would be
    // wrong and every pixel green.
    for (const char* name : { "pillow.ico", "smaller-bitmap.ico" }) {
        SCOPED_TRACE(name);
        const TBitmapRef icon = m_cache->GetBitmap(name);
        ASSERT_EQ(std::make_pair(icon->Width(), icon->Height()), std::make_pair(32, 32));
        EXPECT_EQ(icon->Pixel(4, 4), Red);
        EXPECT_EQ(icon->Pixel(20, 4), Green);
        EXPECT_EQ(icon->Pixel(4, 20), Blue);
        EXPECT_EQ(icon->Pixel(20, 20), 0x80FFFFFFu);
    }
    const TBitmapRef bitmap = m_cache->GetBitmap("larger-bitmap.ico");
    ASSERT_EQ(std::make_pair(bitmap->Width(), bitmap->Height()), std::make_pair(48, 48));
    // Pixel (40, 40) exists only in the 48 pixel bitmap, as the PNG beside it ends at 31.
    EXPECT_EQ(bitmap->Pixel(40, 40), Green);
    EXPECT_EQ(m_cache->DecodeCount(), 3) << "none of them is the fallback";
}

TEST_F(MediaListTest, FailuresGiveTheFallbackPicture)
{
    m_dir.write("base/broken.bmp", "BM this is not a bitmap");
    m_dir.write("base/broken.jpg", std::string("\xFF\xD8\xFF\xE0 truncated", 14));
    // A metafile that declares itself 20000 x 20000 pixels: 20000 units at 72 an inch.
    m_dir.write("base/huge.wmf", std::string("\xD7\xCD\xC6\x9A\0\0\0\0\0\0\x20\x4E\x20\x4E\x48\0\0\0\0\0\0\0", 22)
                                     + std::string("\x01\0\x09\0\0\x03\x0C\0\0\0\0\0\0\0\0\0\0\0\x03\0\0\0\0\0", 24));
    SaveBmp(TBitmap32(4, 4, Red), Base("right.png"));  // readable, but not a skin format
    const TBitmapRef fallback = NoImage();
    ASSERT_EQ(fallback->Width(), 100);
    ASSERT_EQ(fallback->Height(), 100);
    EXPECT_EQ(fallback->Pixel(2, 2), White);
    EXPECT_NE(fallback->Pixel(50, 82), White) << "the dot of the question mark";
    // Covers a missing file, unreadable contents, a size too large, a format that is not accepted
    // and an empty name. All of them give the same picture and none may throw.
    for (const char* name : { "missing.bmp", "broken.bmp", "broken.jpg", "huge.wmf", "right.png", "" })
        EXPECT_EQ(m_cache->GetBitmap(name), fallback) << name;
    EXPECT_EQ(m_cache->GetBitmap("missing.bmp"), fallback);
    // The loop asked for this name once, which made the entry. The second request is its first
    // hit.
    EXPECT_EQ(m_cache->HitCount(m_cache->IndexOf("missing.bmp")), 1) << "the cached fallback is a hit";
}

TEST_F(MediaListTest, NamesMatchWithoutCaseAndPathsAreNotNormalised)
{
    SaveBmp(TBitmap32(2, 2, Red), Base("Skin.bmp"));
    const TBitmapRef first = m_cache->GetBitmap("Skin.bmp");
    EXPECT_EQ(m_cache->GetBitmap("SKIN.BMP"), first);
    // The full path leads to the same file but makes a second entry, so the hit count of the first
    // entry stays at 1, from the request in capitals.
    EXPECT_EQ(m_cache->GetBitmap(BaseDir + "Skin.bmp")->Width(), 2);
    EXPECT_EQ(m_cache->Count(), 2) << "a bare name and a full path are two entries";
    EXPECT_EQ(m_cache->Name(0), "Skin.bmp");
    EXPECT_EQ(m_cache->HitCount(0), 1);
}

// The two files share a name but not a size, so the width tells which folder was used. The current
// folder belongs to the whole process and is put back before the check.
TEST_F(MediaListTest, CurrentFolderWinsOverTheBaseFolder)
{
    SaveBmp(TBitmap32(2, 2, Red), Base("same.bmp"));
    SaveBmp(TBitmap32(5, 5, Blue), m_dir.path() / "same.bmp");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.path());
    const TBitmapRef image = m_cache->GetBitmap("same.bmp");
    std::filesystem::current_path(saved);
    EXPECT_EQ(image->Width(), 5);
}

TEST_F(MediaListTest, PurgeKeepsEntriesAskedForThreeTimes)
{
    // Each entry is loaded once and then asked for that many more times before the purge.
    const int hits[] = { 0, 1, 2, 3, 4 };
    // The inner loop runs n + 1 times: the first request loads the picture and the other n are
    // hits.
    for (int n : hits) {
        const std::string name = "hits" + std::to_string(n) + ".bmp";
        SaveBmp(TBitmap32(2, 2, Red), Base(name));
        for (int i = 0; i <= n; ++i)
            m_cache->GetBitmap(name);
    }
    // Asked for only once, so its entry has no hits and the purge drops it. The reference held
    // here must keep the pixels alive.
    SaveBmp(TBitmap32(2, 2, Blue), Base("held.bmp"));
    const TBitmapRef held = m_cache->GetBitmap("held.bmp");
    m_cache->Purge();
    ASSERT_EQ(m_cache->Count(), 2);
    EXPECT_EQ(m_cache->Name(0), "hits3.bmp");
    EXPECT_EQ(m_cache->Name(1), "hits4.bmp");
    // Surviving a purge costs an entry its hits. Unless it is asked for three times again, the
    // next purge drops it.
    EXPECT_EQ(m_cache->HitCount(0), 0);
    EXPECT_EQ(m_cache->HitCount(1), 0);
    EXPECT_EQ(held->Pixel(0, 0), Blue) << "a purge never frees pixels someone still holds";
    m_cache->Purge();
    EXPECT_EQ(m_cache->Count(), 0);
    // An index below zero or past the end must be ignored. The list is empty by now, so 5 is past
    // the end as well.
    m_cache->DeleteEntry(-1);
    m_cache->DeleteEntry(5);
}

// A failed load is remembered like any other, so a file that appears later is not noticed. The
// entry has one hit when the purge comes, too few to stay.
TEST_F(MediaListTest, FallbackStaysCachedUntilPurged)
{
    EXPECT_EQ(m_cache->GetBitmap("later.bmp")->Width(), 100);
    SaveBmp(TBitmap32(3, 3, Red), Base("later.bmp"));
    EXPECT_EQ(m_cache->GetBitmap("later.bmp")->Width(), 100);
    m_cache->Purge();
    EXPECT_EQ(m_cache->GetBitmap("later.bmp")->Width(), 3);
}

// KGraphic loads through the shared MediaList(), not through m_cache. That is why TearDown purges
// the shared list, twice so that entries with many hits go too, and why the tests use full paths,
// which differ from one scratch folder to the next.
class GraphicTest : public MediaListTest {
protected:
    void SetUp() override
    {
        MediaListTest::SetUp();
        graphic.OnChange = [this] { ++changes; };
    }
    void TearDown() override
    {
        MediaList().Purge();
        MediaList().Purge();
        MediaListTest::TearDown();
    }
    KGraphic graphic;
    int changes = 0;
};

TEST_F(GraphicTest, WithoutFileNameTheImageIsUntouched)
{
    graphic.GetBitmap().DrawMode = TDrawMode::dmBlend;
    EXPECT_TRUE(graphic.GetBitmap().Empty());
    EXPECT_EQ(graphic.GetBitmap().DrawMode, TDrawMode::dmBlend);
    // The name is empty already, so setting it to empty again is not a change.
    graphic.SetFileName("");
    EXPECT_EQ(changes, 0);
}

TEST_F(GraphicTest, SettersReportEveryChangeOnce)
{
    SaveBmp(TBitmap32(2, 2, Red), Base("a.bmp"));
    graphic.SetFileName(BaseDir + "a.bmp");
    graphic.SetFileName(BaseDir + "a.bmp");
    EXPECT_EQ(changes, 1);
    // GetBitmap does the work that the setters only mark, so nothing is pending after it.
    EXPECT_EQ(graphic.GetBitmap().Pixel(0, 0), Red);
    EXPECT_EQ(graphic.Pending(), 0);
    graphic.SetFileName(BaseDir + "A.BMP");
    EXPECT_EQ(changes, 2) << "a name that differs in case is a change";
    EXPECT_EQ(graphic.Pending(), KGraphic::PendingReload | KGraphic::PendingTransparency);
    graphic.GetBitmap();
    // The first GetBitmap loaded the file. The second, under the name in capitals, finds that
    // entry since the cache ignores case, which makes one hit.
    EXPECT_EQ(MediaList().HitCount(MediaList().IndexOf(BaseDir + "a.bmp")), 1) << "the reload finds the same entry";
    graphic.SetNineSlice(true);
    EXPECT_EQ(graphic.Pending(), 0) << "the nine-slice flag marks no work";
    graphic.SetTransparentColor(0x0000FF);
    // Two changes of the name, the nine-slice flag and the colour make four. The last two are
    // reported although they mark no work.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(graphic.Pending(), 0) << "a colour outside mode 4 marks no work";
}

TEST_F(GraphicTest, TransparencyPasses)
{
    TBitmap32 source = BitmapFromRows({ "rg", "bw" }, { { 'r', Red }, { 'g', Green }, { 'b', Blue }, { 'w', White } });
    SaveBmp(source, Base("keys.bmp"));
    graphic.SetFileName(BaseDir + "keys.bmp");
    // A mask one pixel wide: grey over black.
    SaveBmp(BitmapFromRows({ "g", "k" }, { { 'g', 0xFF808080u }, { 'k', 0xFF000000u } }), Base("mask.bmp"));
    // The expected pixels are in row order: top left, top right, bottom left, bottom right. A
    // TColor has red in its lowest byte, so the key 0x0000FF is the red that a TColor32 writes as
    // 0xFFFF0000.
    struct Case { uint8_t mode; TColor color; std::string mask; std::vector<TColor32> expected; };
    // A pixel that matches the key gets alpha 0 and keeps its colour. In mode 1 alpha is the
    // intensity of the pixel itself: 60 for red, 173 for green, 20 for blue and 255 for white. In
    // the last case grey gives the top left pixel 0x80, black gives 0, and the right column lies
    // outside the mask.
    const Case cases[] = {
        { 0, 0, "", { Red, Green, Blue, White } },
        { 4, 0x0000FF, "", { 0x00FF0000u, Green, Blue, White } },         // the key red keeps its colour
        { 4, 0x123456, "", { Red, Green, Blue, White } },                 // a key no pixel has
        { 4, clWindow, "", { Red, Green, Blue, 0x00FFFFFFu } },           // a system colour: white
        { 3, 0, "", { Red, Green, 0x0000FF00u, White } },                 // key of the bottom-left pixel
        // The skin keeps its size and colours; without a mask the fallback picture lends its
        // intensity, white in that corner.
        { 2, 0, "", { Red, Green, Blue, White } },
        { 1, 0, "", { 0x3CFF0000u, 0xAD00FF00u, 0x140000FFu, White } },  // alpha from intensity
        // The mask's intensity, and none where the mask has no pixel.
        { 2, 0, BaseDir + "mask.bmp", { 0x80FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu } },
    };
    // All cases use the same graphic, so each pass must start again from the loaded picture. The
    // second case clears the red pixel and the third expects it opaque again.
    for (const Case& c : cases) {
        graphic.MaskFileName = c.mask;
        // The mode comes before the colour because a colour marks work only in mode 4. Between
        // neighbouring mode 4 cases the colour is all that changes.
        graphic.SetTransparencyMode(c.mode);
        graphic.SetTransparentColor(c.color);
        EXPECT_EQ(graphic.GetBitmap().Bits(), c.expected) << "mode " << int(c.mode) << " colour " << c.color << " " << c.mask;
        EXPECT_EQ(graphic.GetBitmap().Width(), 2);
    }
}

}
}
