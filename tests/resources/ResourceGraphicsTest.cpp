/*
 * Exercises the icon, cursor and bitmap resource classes by creating, reading, drawing and saving
 * them, mostly comparing exact bytes or pixels. Blank resources come from CreateNew followed by
 * InitNew, which fills in the data and adds the resource to its module; other tests pass a byte
 * buffer straight to a constructor, often without a module. Pictures travel through TPicture:
 * GetPicture decodes the data into a graphic, and SetPicture turns a graphic back into data.
 * Refused input is recognised by the text of the exception, and several tests then check that the
 * data or the module stayed as it was.
 */
#include "IconFixtures.h"

#include "resources/ResourceGraphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fab::test {
namespace {

using ResourceGraphicsTest = ResourcesTest;

// For icons and cursors the result starts with a 22-byte file header unless IncludeFileHeader is
// false.
Bytes Saved(TGraphicsResource& resource)
{
    MemoryStream out;
    resource.SaveToStream(out);
    return out.bytes();
}

// The range must lie inside `b`, which is why the tests assert a size before they slice.
Bytes Slice(const Bytes& b, size_t from, size_t count)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + count));
}

TEST_F(ResourceGraphicsTest, NewIconGroupMakesOneBlankIcon)
{
    TResourceModule module;
    int changed = 0;
    module.OnResourceChanged = [&](TResourceModule&, TResource&) { ++changed; };
    auto group = TIconGroupResource::CreateNew(&module, 1);
    group->InitNew();
    // A 6-byte header (type 1, one image) and one 14-byte entry: 32 x 32, 16 colours, 1 plane, 4
    // bits, 0x2E8 = 744 bytes of data, and the number 0 of the icon made with it.
    EXPECT_EQ(group->Data().bytes(), (Bytes{0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, 0xE8, 2, 0, 0, 0, 0}));
    // A single notice arrives although the module ends up with two resources, the group and its
    // icon.
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(module.GetResourceCount(), 2);
    auto* icon = dynamic_cast<TIconResource*>(module.GetResource(1));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->ResName(), ResourceName(0)) << "the first free number counts from 0";

    const Bytes& data = icon->Data().bytes();
    // 40 bytes of header, 16 * 4 of palette, 32 * 16 of colour rows and 32 * 4 of mask rows make
    // 744.
    ASSERT_EQ(data.size(), 744u);
    BitmapInfoHeader h = ReadBitmapHeader(data, 0, "icon");
    // The header's height is 64 for a 32-pixel icon because it counts the colour rows and the mask
    // rows together.
    EXPECT_EQ(std::tie(h.Size, h.Width, h.Height, h.Planes, h.BitCount, h.Compression, h.SizeImage),
              std::make_tuple(40u, 32, 64, uint16_t{1}, uint16_t{4}, 0u, 0u));
    EXPECT_EQ(Slice(data, 40 + 9 * 4, 4), (Bytes{0, 0, 0xFF, 0})) << "entry 9 of the VGA palette is red";
    // Colour rows start at 40 + 64 = 104 and the mask at 104 + 512 = 616. With every mask bit set
    // and every colour index 0, the blank icon is fully transparent.
    EXPECT_EQ(Slice(data, 104, 512), Bytes(512, 0));
    EXPECT_EQ(Slice(data, 616, 128), Bytes(128, 0xFF));
}

TEST_F(ResourceGraphicsTest, NewCursorGroupMakesOneBlankCursor)
{
    TResourceModule module;
    auto group = TCursorGroupResource::CreateNew(&module, 5);
    group->InitNew();
    // Unlike an icon entry, a cursor entry stores width and height as 16-bit values, and the
    // height is the doubled 64. The size 0x134 = 308 includes the 4 bytes of hot spot before the
    // image.
    EXPECT_EQ(group->Data().bytes(), (Bytes{0, 0, 2, 0, 1, 0, 32, 0, 64, 0, 1, 0, 1, 0, 0x34, 1, 0, 0, 0, 0}));
    ASSERT_EQ(module.GetResourceCount(), 2);
    const Bytes& data = module.GetResource(1)->Data().bytes();
    Bytes expected(308, 0);
    const Bytes header = {40, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 1, 0, 1, 0};
    // The information header follows the 4-byte hot spot, which stays 0, 0 in a blank cursor.
    std::copy(header.begin(), header.end(), expected.begin() + 4);
    // The two palette entries start at 4 + 40 = 44: black is all zero, and white fills three bytes
    // from 48, leaving its fourth byte 0. The colour rows run from 52 to 180 and the mask from
    // there to the end.
    std::fill(expected.begin() + 48, expected.begin() + 51, 0xFF);
    std::fill(expected.begin() + 180, expected.end(), 0xFF);
    EXPECT_EQ(data, expected);
    EXPECT_EQ(group->GetTypeName(), "Cursors");
    EXPECT_EQ(group->GetResourceType(), 12);
    EXPECT_EQ(group->GetFilter(), "");
    MemoryStream out;
    EXPECT_EQ(ErrorText([&] { group->SaveToStream(out); }), "Not yet implemented");
}

TEST_F(ResourceGraphicsTest, IconGroupOfOtherFormats)
{
    // Colors is 0 for 8 bits because 256 does not fit the entry's single byte. Size adds header,
    // palette, colour rows and mask; at 16 pixels and 1 bit, a 2-byte row is padded to 4, so 16
    // rows take 64 bytes. The 15- and 16-bit formats both store 16 bits per pixel and no palette.
    const struct {
        TPixelFormat Format;
        int Side;
        uint8_t Colors;
        uint16_t Bits;
        size_t Size;
    } cases[] = {{TPixelFormat::pf8bit, 32, 0, 8, 40 + 1024 + 1024 + 128},
                 {TPixelFormat::pf1bit, 16, 2, 1, 40 + 8 + 64 + 64},
                 {TPixelFormat::pf15bit, 16, 0, 16, 40 + 512 + 64},
                 {TPixelFormat::pf16bit, 16, 0, 16, 40 + 512 + 64}};
    for (const auto& c : cases) {
        TResourceModule module;
        auto group = TIconGroupResource::CreateNew(&module, 1);
        group->PixelFormat = c.Format;
        group->Width = group->Height = c.Side;
        group->InitNew();
        const Bytes& entry = group->Data().bytes();
        // The first entry starts at byte 6, so its colour count is at 6 + 2 and its bits per pixel
        // at 6 + 6.
        EXPECT_EQ(entry[8], c.Colors);
        EXPECT_EQ(U16At(entry, 12), c.Bits);
        auto* icon = dynamic_cast<TIconResource*>(module.GetResource(1));
        ASSERT_EQ(icon->Data().Size(), c.Size);
        EXPECT_EQ(icon->GetBitsPerPixel(), c.Bits) << "blank icons read back";
        if (c.Bits == 8) {
            // Palette bytes run blue, green, red, so entry 8 is the colour with red 0xB0, green
            // 0x88 and blue 0x50.
            EXPECT_EQ(Slice(icon->Data().bytes(), 40 + 4 * 8, 4), (Bytes{0x50, 0x88, 0xB0, 0}));
        }
    }
}

TEST_F(ResourceGraphicsTest, IconSavesWithItsFileHeader)
{
    TResourceModule module;
    auto icon = TIconResource::CreateNew(&module, 7);
    icon->InitNew();
    const Bytes saved = Saved(*icon);
    ASSERT_EQ(saved.size(), 22u + 744u);
    // The file entry ends with a 4-byte offset, 22 = 6 + 16, where a group entry ends with a
    // 2-byte resource number. Its height is the visible 32, not the 64 of the image header.
    EXPECT_EQ(Slice(saved, 0, 22), (Bytes{0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, 0xE8, 2, 0, 0, 22, 0, 0, 0}));
    EXPECT_EQ(Slice(saved, 22, 744), icon->Data().bytes());
    icon->IncludeFileHeader = false;
    EXPECT_EQ(Saved(*icon), icon->Data().bytes());
    EXPECT_EQ(icon->GetFilter(), "Icon Files (*.ico)|*.ico|");
    EXPECT_EQ(icon->GetTypeName(), "Icon");
    // Format and size can be set only until the data exists; the tests of refused sizes and
    // formats call the same setters before InitNew, where they succeed.
    EXPECT_EQ(ErrorText([&] { icon->SetPixelFormat(TPixelFormat::pf8bit); }), "Can't change icon pixel format");
    EXPECT_EQ(ErrorText([&] { icon->SetWidth(16); }), "Can't change icon width");
    EXPECT_EQ(ErrorText([&] { icon->SetHeight(16); }), "Can't change icon height");
}

TEST_F(ResourceGraphicsTest, IconOfAnUnsupportedFormat)
{
    // The constructor accepts 24-bit data and GetPixelFormat names it; the error comes only when
    // bits per pixel are asked for, as the file header requires.
    const Bytes deep = MakeIconData({2, 2, 24, {}, {1, 2, 3, 4}, {0, 0, 0, 0}});
    TIconResource icon(nullptr, 1, deep.size(), deep.data(), 3);
    EXPECT_EQ(icon.GetPixelFormat(), TPixelFormat::pf24bit);
    const std::string text = "Invalid pixel format in TIconResource";
    EXPECT_EQ(ErrorText([&] { icon.GetBitsPerPixel(); }), text);
    MemoryStream header;
    EXPECT_EQ(ErrorText([&] { icon.WriteFileHeader(header, 10); }), text);
    EXPECT_EQ(ErrorText([&] { Saved(icon); }), text);
    // Without a file header nothing has to state the bits per pixel, so the data goes out
    // unchanged.
    icon.IncludeFileHeader = false;
    EXPECT_EQ(Saved(icon), deep);

    TResourceModule module;
    auto made = TIconResource::CreateNew(&module, 2);
    made->SetPixelFormat(TPixelFormat::pf32bit);
    EXPECT_EQ(ErrorText([&] { made->InitNew(); }), text);
    // InitNew throws before the resource joins the module.
    EXPECT_EQ(module.GetResourceCount(), 0);

    // Three bytes cannot hold the 40-byte header. Construction still succeeds, and the error
    // appears at the first read of a header field.
    const Bytes shortData = {40, 0, 0};
    TIconResource cut(nullptr, 1, shortData.size(), shortData.data(), 3);
    EXPECT_THAT(ErrorText([&] { cut.GetWidth(); }), ::testing::HasSubstr("is too short"));
}

TEST_F(ResourceGraphicsTest, IconSizesOutsideTheLimitsAreRefused)
{
    // Each pair breaks the limit on one side only, so width and height must both be checked, at
    // the low end and above 4096.
    const std::pair<int, int> sizes[] = {{0, 32}, {32, -1}, {4097, 16}, {16, 4097}};
    for (auto [width, height] : sizes) {
        TResourceModule module;
        auto icon = TIconResource::CreateNew(&module, 1);
        icon->SetWidth(width);
        icon->SetHeight(height);
        EXPECT_EQ(ErrorText([&] { icon->InitNew(); }), "Invalid icon size " + std::to_string(width) + " x " + std::to_string(height));
        // The size is refused before data is made or the module is touched.
        EXPECT_EQ(icon->Data().Size(), 0u);
        EXPECT_EQ(module.GetResourceCount(), 0);
    }
}

TEST_F(ResourceGraphicsTest, PixelFormatFromTheHeader)
{
    // Compression 0 is plain RGB, 1 is 8-bit run-length coding and 3 is bit fields. Plain 16-bit
    // pixels mean five bits per channel, hence pf15bit, and combinations the table does not know
    // give pfCustom instead of an error.
    const std::tuple<uint16_t, uint32_t, TPixelFormat> cases[] = {
        {1, 0, TPixelFormat::pf1bit}, {4, 0, TPixelFormat::pf4bit}, {8, 0, TPixelFormat::pf8bit},
        {16, 0, TPixelFormat::pf15bit}, {16, 3, TPixelFormat::pf16bit}, {16, 1, TPixelFormat::pfCustom},
        {24, 0, TPixelFormat::pf24bit}, {32, 0, TPixelFormat::pf32bit}, {32, 3, TPixelFormat::pfCustom},
        {2, 0, TPixelFormat::pfCustom}};
    for (auto [bits, compression, format] : cases) {
        Bytes data(40, 0);
        BitmapInfoHeader h;
        h.BitCount = bits;
        h.Compression = compression;
        WriteBitmapHeader(data.data(), h);
        TIconResource icon(nullptr, 1, data.size(), data.data(), 3);
        EXPECT_EQ(icon.GetPixelFormat(), format) << bits << "/" << compression;
    }
}

TEST_F(ResourceGraphicsTest, CursorFileCarriesTheHotSpot)
{
    TResourceModule module;
    auto cursor = TCursorResource::CreateNew(&module, 1);
    cursor->InitNew();
    // The hot spot is the first four bytes of the data, x then y, each 16 bits with the low byte
    // first.
    PutU16(cursor->Data().data(), 5);
    PutU16(cursor->Data().data() + 2, 9);
    const Bytes saved = Saved(*cursor);
    ASSERT_EQ(saved.size(), 22u + 304u);
    // The hot spot 5, 9 now sits at bytes 10 to 13, and the size 0x130 = 304 leaves out the four
    // bytes it took in the 308-byte resource.
    EXPECT_EQ(Slice(saved, 0, 22), (Bytes{0, 0, 2, 0, 1, 0, 32, 32, 2, 0, 5, 0, 9, 0, 0x30, 1, 0, 0, 22, 0, 0, 0}));
    EXPECT_EQ(Slice(saved, 22, 304), Slice(cursor->Data().bytes(), 4, 304));
    cursor->IncludeFileHeader = false;
    // Without the file header the hot spot has nowhere else to go, so it stays in front of the
    // image.
    EXPECT_EQ(Saved(*cursor), cursor->Data().bytes());
    EXPECT_EQ(cursor->GetFilter(), "Cursor Files (*.cur)|*.cur|");

    TCursorResource empty(nullptr, 1, 0, nullptr, 1);
    EXPECT_THAT(ErrorText([&] { Saved(empty); }), ::testing::HasSubstr("Cursor resource data is too short"));
}

TEST_F(ResourceGraphicsTest, PicturesRoundTrip)
{
    TResourceModule module;
    auto icon = TIconResource::CreateNew(&module, 1);
    TPicture picture;
    icon->GetPicture(picture);
    ASSERT_NE(dynamic_cast<TExIcon*>(picture.Graphic()), nullptr);
    EXPECT_TRUE(picture.Graphic()->GetEmpty()) << "an empty icon resource gives an empty icon";

    // Indices 9, 10, 0 and 12 are red, green, black and blue in the system palette. The mask's
    // single 1 makes the lower left pixel transparent.
    const Bytes data = MakeIconData({2, 2, 4, SystemPalette16(), {9, 10, 0, 12}, {0, 0, 1, 0}});
    TIconResource loaded(&module, 2, data.size(), data.data(), 3);
    loaded.GetPicture(picture);
    PixelImage target(2, 2, 0u);
    picture.Graphic()->Draw(target, {0, 0, 2, 2});
    EXPECT_EQ(target.At(0, 0), 0xFFFF0000u);
    icon->SetPicture(picture);
    EXPECT_TRUE(icon->Dirty());
    // Going through the picture must give back the very same bytes, palette and mask included.
    EXPECT_EQ(icon->Data().bytes(), data);

    auto cursor = TCursorResource::CreateNew(&module, 3);
    cursor->GetPicture(picture);
    ASSERT_NE(dynamic_cast<TExCursor*>(picture.Graphic()), nullptr);
    EXPECT_FALSE(picture.Graphic()->GetEmpty()) << "a cursor always loads its data, even empty";
    TPicture none;
    EXPECT_THROW(cursor->SetPicture(none), ResourceError);
    // The refused picture leaves the resource unmarked as well as unchanged.
    EXPECT_FALSE(cursor->Dirty());

    TPicture bad;
    bad.SetGraphic(std::make_unique<TExIcon>().get());
    EXPECT_EQ(ErrorText([&] { loaded.SetPicture(bad); }), "Invalid ex icon");
    EXPECT_EQ(loaded.Data().bytes(), data) << "data is replaced only after the graphic wrote itself";
}

TEST_F(ResourceGraphicsTest, BlankBitmapJoinsAndSavesAsABitmapFile)
{
    TResourceModule module;
    auto bitmap = TBitmapResource::CreateNew(&module, 1);
    bitmap->InitNew();
    EXPECT_EQ(module.GetResourceCount(), 1);
    // The blank bitmap is 32 x 32 at 24 bits: rows of 96 bytes need no padding, 32 of them make
    // 3072, and there is no palette.
    ASSERT_EQ(bitmap->Data().Size(), 40u + 3072u);
    const Bytes saved = Saved(*bitmap);
    ASSERT_EQ(saved.size(), 14u + 3112u);
    // The file size is 0x0C36 = 3126 = 14 + 3112, and the rows begin at 54 = 14 + 40.
    EXPECT_EQ(Slice(saved, 0, 14), (Bytes{'B', 'M', 0x36, 0x0C, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}));
    EXPECT_EQ(bitmap->GetFilter(), "Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|");

    TPicture picture;
    bitmap->GetPicture(picture);
    auto* shown = dynamic_cast<TBitmap*>(picture.Graphic());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Pixels(), PixelImage(32, 32, 0xFF000000u));

    // Opposite corners get their own colours, so a picture flipped or mirrored on the way through
    // the bottom-up rows would not compare equal.
    PixelImage pixels(3, 2, 0xFF000000u);
    pixels.At(0, 0) = 0xFF102030u;
    pixels.At(2, 1) = 0xFFFFFFFFu;
    picture.Bitmap().SetPixels(pixels);
    bitmap->SetPicture(picture);
    EXPECT_TRUE(bitmap->Dirty());
    TPicture back;
    bitmap->GetPicture(back);
    EXPECT_EQ(back.Bitmap().Pixels(), pixels);
    EXPECT_EQ(U32At(Saved(*bitmap), 10), 54u);

    TPicture iconPicture;
    const Bytes iconData = MakeIconData({2, 2, 4, SystemPalette16(), {9, 10, 0, 12}, {0, 0, 1, 0}});
    TIconResource(&module, 2, iconData.size(), iconData.data(), 3).GetPicture(iconPicture);
    bitmap->SetPicture(iconPicture);
    bitmap->GetPicture(back);
    // A bitmap has no mask, so the icon's transparent pixel is stored as opaque black.
    EXPECT_EQ(back.Bitmap().Pixels().Pixels, (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF000000u, 0xFF0000FFu}));
}

TEST_F(ResourceGraphicsTest, BitmapRowsFollowTheColourTable)
{
    // 40 bytes of header, 16 palette entries of 4 bytes and one 1-pixel row padded to 4. ClrUsed =
    // 16 puts the row at 104; a full 256-entry table would put it at 1064.
    Bytes data(40 + 64 + 4, 0);
    BitmapInfoHeader h;
    h.Width = 1;
    h.Height = 1;
    h.BitCount = 8;
    h.ClrUsed = 16;
    WriteBitmapHeader(data.data(), h);
    const Bytes colour = {0x30, 0x20, 0x10, 0};
    std::copy(colour.begin(), colour.end(), data.begin() + 40 + 4 * 5);
    // The pixel selects entry 5, whose bytes 30 20 10 (hex) are blue, green, red and so read as
    // 0xFF102030.
    data[104] = 5;
    TBitmapResource bitmap(nullptr, 1, data.size(), data.data(), 2);
    EXPECT_EQ(bitmap.PixelRowsOffset(), 104u);
    TPicture picture;
    bitmap.GetPicture(picture);
    EXPECT_EQ(picture.Bitmap().Pixels().Pixels, std::vector<uint32_t>{0xFF102030u});
    EXPECT_EQ(U32At(Saved(bitmap), 10), 14u + 104u);

    // Cuts off just the pixel row; header and palette remain whole, so the error must come from
    // checking the rows.
    data.resize(104);
    TBitmapResource cut(nullptr, 1, data.size(), data.data(), 2);
    EXPECT_THAT(ErrorText([&] { cut.GetPicture(picture); }), ::testing::HasSubstr("Bitmap resource data is too short"));
}

TEST_F(ResourceGraphicsTest, IndicesPastAShortColourTableDrawOpaqueBlack)
{
    // Six entries of four bytes fill their allocation exactly, so even without a memory
    // checker a read past the table meets what follows it.
    struct Case {
        int Bits;
        uint32_t Used;
    };
    // At 1 bit only index 0 has an entry; at 4 and 8 bits, indices 6 and 7 of the eight drawn lie
    // past the six entries.
    for (const Case c : {Case{1, 1}, Case{4, 6}, Case{8, 6}}) {
        SCOPED_TRACE(c.Bits);
        constexpr int Width = 8;
        BitmapInfoHeader h;
        h.Width = Width;
        h.Height = 1;
        h.BitCount = static_cast<uint16_t>(c.Bits);
        h.ClrUsed = c.Used;
        Bytes data(BitmapHeaderSize);
        WriteBitmapHeader(data.data(), h);
        std::vector<uint32_t> indices, expected;
        for (uint32_t i = 0; i < Width; ++i) {
            const uint32_t index = i % (1u << c.Bits);
            indices.push_back(index);
            // Entry i is red 0x40, green 0x20 and blue 0x10 + i, so index 5 gives 0xFF402015 while
            // index 6 gives black.
            expected.push_back(index < c.Used ? 0xFF402010u + index : 0xFF000000u);
        }
        for (uint32_t i = 0; i < c.Used; ++i)
            data.insert(data.end(), {static_cast<uint8_t>(0x10 + i), 0x20, 0x40, 0});
        AppendRows(data, Width, 1, c.Bits, indices);
        TBitmapResource bitmap(nullptr, 1, data.size(), data.data(), 2);
        TPicture picture;
        bitmap.GetPicture(picture);
        EXPECT_EQ(picture.Bitmap().Pixels().Pixels, expected);
    }
}

// A graphic that claims a size and holds nothing to draw.
class TClaimingGraphic : public TGraphic {
public:
    TClaimingGraphic(int width, int height) : m_width(width), m_height(height) {}
    std::string ClassName() const override { return "TClaimingGraphic"; }
    // The new instance does not take over the claimed size; it starts at 0 x 0.
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TClaimingGraphic>(0, 0); }
    void Draw(PixelImage&, const TResourceRect&) override {}
    bool GetEmpty() override { return false; }
    int GetHeight() override { return m_height; }
    int GetWidth() override { return m_width; }
    void SetHeight(int) override {}
    void SetWidth(int) override {}
    void LoadFromStream(MemoryStream&) override {}
    void SaveToStream(MemoryStream&) override {}
    void LoadFromClipboardFormat() override {}
    void SaveToClipboardFormat() override {}

private:
    int m_width, m_height;
};

TEST_F(ResourceGraphicsTest, StoredBitmapsAreSizedByRealPixels)
{
    // The header claims an 8192 x 8192 icon, its height being doubled, but no palette or rows
    // follow. Sized by that claim, a 24-bit bitmap would take about 201 million bytes.
    Bytes headerOnly(40, 0);
    BitmapInfoHeader h;
    h.Width = 8192;
    h.Height = 16384;
    h.BitCount = 4;
    WriteBitmapHeader(headerOnly.data(), h);
    TPicture icon;
    TIconResource(nullptr, 1, headerOnly.size(), headerOnly.data(), 3).GetPicture(icon);
    TBitmapResource bitmap(nullptr, 2, 0, nullptr, 2);
    bitmap.SetPicture(icon);
    EXPECT_EQ(bitmap.Data().Size(), 40u) << "an icon without pixels stores an empty bitmap";

    // 2^14 by 2^14 is 268,435,456 pixels, and the refusal has to rest on the claimed size because
    // Draw produces nothing.
    TClaimingGraphic huge(1 << 14, 1 << 14);
    EXPECT_EQ(ErrorText([&] { RenderGraphic(huge); }), "Picture is too large to be stored as a bitmap");
}

// A run-length encoded bitmap whose palette entry i is the colour (i, 0, 0).
Bytes RleBitmap(int width, int height, uint16_t bits, uint32_t compression, const Bytes& codes)
{
    Bytes data(40);
    BitmapInfoHeader h;
    h.Width = width;
    h.Height = height;
    h.BitCount = bits;
    h.Compression = compression;
    // Both bit depths use 16 entries, so the codes start at 40 + 64 = 104 in every case.
    h.ClrUsed = 16;
    h.SizeImage = static_cast<uint32_t>(codes.size());
    WriteBitmapHeader(data.data(), h);
    for (uint8_t i = 0; i < 16; ++i)
        data.insert(data.end(), {0, 0, i, 0});
    data.insert(data.end(), codes.begin(), codes.end());
    return data;
}

TEST_F(ResourceGraphicsTest, RunLengthRowsStayInsideTheirData)
{
    // Codes come in pairs, filling rows from the bottom up. In the first case 2, 5 writes two
    // fives; 0, 2, 1, 1 moves one right and one up; 1, 7 writes a seven in the last column; and 0,
    // 1 ends the bitmap. Pixels that were skipped or never reached keep index 0.
    const struct {
        const char* Name;
        uint16_t Bits;
        uint32_t Compression;
        Bytes Codes;
        std::vector<uint32_t> Indices;  // top-down
    } cases[] = {
        {"delta and early end", 8, BI_RLE8, {2, 5, 0, 2, 1, 1, 1, 7, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 7, 5, 5, 0, 0}},
        {"odd absolute run", 8, BI_RLE8, {0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 4, 9, 0, 0, 6, 10, 0, 1},
         {10, 10, 10, 10, 9, 9, 9, 9, 1, 2, 3, 4}},
        {"four bits", 4, BI_RLE4, {0, 3, 0x12, 0x30, 1, 0x40, 0, 0, 5, 0x56, 0, 0, 0, 5, 0x78, 0x9A, 0xB0, 0, 0, 1},
         {7, 8, 9, 10, 5, 6, 5, 6, 1, 2, 3, 4}},
    };
    // In the second case 0, 3 copies three indices and a padding byte keeps the codes even, while
    // the run of 6 is clipped to the row's 4 pixels. In the third, 5, 0x56 alternates the two
    // halves of the byte and drops its fifth pixel.
    for (const auto& c : cases) {
        const Bytes data = RleBitmap(4, 3, c.Bits, c.Compression, c.Codes);
        TBitmapResource bitmap(nullptr, 1, data.size(), data.data(), 2);
        TPicture picture;
        bitmap.GetPicture(picture);
        std::vector<uint32_t> expected;
        // Palette entry i has red i and nothing else, so index 5 is expected as 0xFF050000.
        for (uint32_t i : c.Indices)
            expected.push_back(0xFF000000u | i << 16);
        EXPECT_EQ(picture.Bitmap().Pixels().Pixels, expected) << c.Name;
    }

    // In order: a copied run of 5 with only 2 bytes left, a move lacking its second operand, 10
    // billion claimed pixels backed by 2 bytes of codes, and 4-bit coding on an 8-bit bitmap.
    const std::pair<Bytes, std::string> broken[] = {
        {RleBitmap(4, 3, 8, BI_RLE8, {0, 5, 1, 2}), "is too short"},
        {RleBitmap(4, 3, 8, BI_RLE8, {0, 2, 1}), "is too short"},
        {RleBitmap(100000, 100000, 8, BI_RLE8, {0, 1}), "claims more pixels than its compressed rows can hold"},
        {RleBitmap(4, 3, 8, BI_RLE4, {0, 1}), "has a pixel format that cannot be read"}};
    for (const auto& [data, text] : broken) {
        TBitmapResource bitmap(nullptr, 1, data.size(), data.data(), 2);
        TPicture picture;
        EXPECT_THAT(ErrorText([&] { bitmap.GetPicture(picture); }), ::testing::HasSubstr(text));
    }
}

TEST_F(ResourceGraphicsTest, TypeNamesAndNumbers)
{
    // These are the Windows resource type numbers; a group's number is that of its image plus 11,
    // so 1 gives 12 and 3 gives 14.
    const std::tuple<const TResourceClass*, std::string, uint16_t> cases[] = {
        {&ResourceClassOf<TCursorResource>(), "Cursor", 1}, {&ResourceClassOf<TBitmapResource>(), "Bitmap", 2},
        {&ResourceClassOf<TIconResource>(), "Icon", 3}, {&ResourceClassOf<TCursorGroupResource>(), "Cursors", 12},
        {&ResourceClassOf<TIconGroupResource>(), "Icons", 14}};
    TResourceModule module;
    for (auto [cls, name, type] : cases) {
        EXPECT_EQ(cls->GetTypeName(), name);
        EXPECT_EQ(cls->GetResourceType(), type);
        // Name and number are asked of the class first and then of an instance it makes, and the
        // two must agree.
        auto made = cls->CreateNew(&module, 1);
        EXPECT_EQ(made->GetTypeName(), name);
        EXPECT_EQ(made->GetResourceType(), type);
    }
    // Resource numbers are 16 bits wide; cut to that size, 70000 would silently become 4464.
    EXPECT_EQ(ErrorText([&] { TIconResource::CreateNew(&module, 70000); }), "Resource IDs must be numbers below 65536");
}

}
}
