/*
 * Converts cursors and icons between the bytes of a resource and drawable handles, and supplies
 * the palettes this needs. TExCursor and TExIcon keep a shared image with a stream, a handle or
 * both, and make the one that is lacking from the other when it is first asked for. Assigning
 * shares the image; new content gets a new image object, so other holders keep theirs.
 * InitializeExGraphics must have run before the 256-colour or two-colour palette is used, which
 * includes writing an image from a handle.
 */
#include "resources/ExGraphics.h"

#include <fstream>

namespace fab {

namespace {

struct ProcessPalettes {
    Palette System256;
    Palette TwoColour;
};
// Exists between the first InitializeExGraphics and the matching last FinalizeExGraphics;
// g_initCount counts the calls still open.
std::unique_ptr<ProcessPalettes> g_palettes;
int g_initCount = 0;

const ProcessPalettes& Palettes()
{
    if (!g_palettes)
        throw ResourceError("The resource palettes are used before the resource classes are initialised");
    return *g_palettes;
}

void AppendColours(Palette& palette, std::initializer_list<uint32_t> rgbs)
{
    for (uint32_t rgb : rgbs)
        palette.push_back(PaletteEntry{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                       static_cast<uint8_t>(rgb), 0});
}

// The palette of a colour count's bit depth, for writing bitmaps of that depth.
const Palette& StandardPalette(int bitsPerPixel)
{
    static const Palette none;
    switch (bitsPerPixel) {
    case 1: return TwoColourPalette();
    case 4: return SystemPalette16();
    case 8: return SystemPalette256();
    default: return none;
    }
}

int BitsForColors(int colors, int own)
{
    // Counts other than 2, 16 and 256 keep the caller's own depth, which FillDibHeader gives as
    // 32.
    switch (colors) {
    case 0: return own;
    case 2: return 1;
    case 16: return 4;
    case 256: return 8;
    default: return own;
    }
}

// The colour bitmap of a handle: a monochrome handle's XOR mask shown as black and white.
PixelImage ColourBitmap(const TIconInfo& info)
{
    if (info.HasColour)
        return info.Colour;
    // A monochrome mask holds two pictures, one above the other: the AND mask in the upper half
    // and the XOR mask in the lower. For a 32 x 64 mask the result is 32 x 32, and its row 0 is
    // row 32 of the mask.
    PixelImage colour(info.Mask.Width, info.Mask.Height / 2);
    for (int y = 0; y < colour.Height; ++y)
        for (int x = 0; x < colour.Width; ++x)
            colour.At(x, y) = info.Mask.At(x, y + colour.Height);
    return colour;
}

PixelImage AndBitmap(const TIconInfo& info)
{
    if (info.HasColour)
        return info.Mask;
    // The upper half is the AND mask; with a colour bitmap present, the mask has no second half
    // and is used whole.
    PixelImage mask(info.Mask.Width, info.Mask.Height / 2);
    for (int y = 0; y < mask.Height; ++y)
        for (int x = 0; x < mask.Width; ++x)
            mask.At(x, y) = info.Mask.At(x, y);
    return mask;
}

void WriteImageData(MemoryStream& stream, const TIconInfo& info, int colors)
{
    const PixelImage colour = ColourBitmap(info);
    BitmapInfoHeader header;
    Bytes colourRows, maskRows;
    BitmapInfoHeader maskHeader;
    // The mask is always written with 1 bit per pixel, whatever the colour depth. Its own header
    // is dropped, since the data has room for one header.
    ReadDibBits(AndBitmap(info), TwoColourPalette(), maskHeader, maskRows, 2);
    ReadDibBits(colour, {}, header, colourRows, colors);
    // Icon data counts the colour rows and the mask rows in one height, so a 32-pixel icon says
    // 64. This comes after ReadDibBits, which fills the header afresh with the plain height.
    header.Height *= 2;
    WriteBitmapHeader(stream, header);
    if (header.BitCount <= 8)
        for (const PaletteEntry& e : StandardPalette(header.BitCount)) {
            // The table in the data runs blue, green, red, unlike PaletteEntry. Its colours must
            // be those that ReadDibBits matched the pixels to, which is why both take
            // StandardPalette.
            const uint8_t entry[4] = {e.Blue, e.Green, e.Red, 0};
            stream.Write(entry, sizeof entry);
        }
    stream.Write(colourRows);
    stream.Write(maskRows);
}

}

Palette BuiltInPalette256()
{
    Palette p;
    AppendColours(p, {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xB08850, 0xE0C8B0});
    const uint8_t levels[] = {0x00, 0x2C, 0x56, 0x87, 0xC0, 0xFF};
    auto extreme = [](uint8_t v) { return v == 0x00 || v == 0xFF; };
    for (uint8_t b : levels)
        for (uint8_t g : levels)
            for (uint8_t r : levels) {
                // The eight corners of the cube and the grey C0C0C0 are in the lists before and
                // after it, so they are left out here. That leaves 216 - 9 = 207 colours, and 10 +
                // 207 + 20 + 9 + 10 makes 256.
                if ((extreme(r) && extreme(g) && extreme(b)) || (r == 0xC0 && g == 0xC0 && b == 0xC0))
                    continue;
                p.push_back(PaletteEntry{r, g, b, 0});
            }
    for (uint8_t v : {0x11, 0x18, 0x1E, 0x25, 0x34, 0x3C, 0x44, 0x4D, 0x5F, 0x69, 0x72, 0x7D, 0x92, 0x9D, 0xA8, 0xB4,
                      0xCC, 0xD8, 0xE5, 0xF2})
        p.push_back(PaletteEntry{v, v, v, 0});
    AppendColours(p, {0xFF6D55, 0xFF6DAA, 0xFF6DFF, 0xFF9200, 0xFF9255, 0xFF92AA, 0xFF92FF, 0xFFB600, 0xFFB655});
    AppendColours(p, {0xF0E4D8, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF});
    return p;
}

const Palette& SystemPalette16()
{
    static const Palette vga = [] {
        const Palette all = BuiltInPalette256();
        // The basic colours sit at both ends of the large table: the first eight, and the last
        // eight from 808080 to FFFFFF. This palette is built on first use and does not depend on
        // InitializeExGraphics.
        Palette p(all.begin(), all.begin() + 8);
        p.insert(p.end(), all.end() - 8, all.end());
        return p;
    }();
    return vga;
}

const Palette& SystemPalette256() { return Palettes().System256; }
const Palette& TwoColourPalette() { return Palettes().TwoColour; }

void InitializeExGraphics()
{
    // Calls may be nested; the first builds the palettes and the others just count.
    if (g_initCount++ > 0)
        return;
    // The screen here is never a palette device, so the system palette is the built-in table.
    auto palettes = std::make_unique<ProcessPalettes>();
    palettes->System256 = BuiltInPalette256();
    palettes->TwoColour = {PaletteEntry{0, 0, 0, 0}, PaletteEntry{255, 255, 255, 0}};
    g_palettes = std::move(palettes);
}

void FinalizeExGraphics()
{
    // A call without a matching initialisation does nothing. The last matching one frees the
    // palettes, and references handed out by SystemPalette256 and TwoColourPalette end with them.
    if (g_initCount == 0 || --g_initCount > 0)
        return;
    g_palettes->TwoColour.clear();
    g_palettes.reset();
}

void FillDibHeader(const PixelImage& Bitmap, BitmapInfoHeader& Header, int Colors)
{
    Header = BitmapInfoHeader{};
    Header.Width = Bitmap.Width;
    Header.Height = Bitmap.Height;
    Header.BitCount = static_cast<uint16_t>(BitsForColors(Colors, 32));
    Header.Planes = 1;
    // Rows are padded to 32 bits: 10 pixels of 4 bits are 40 bits, stored as 64, so ten such rows
    // take 80 bytes.
    Header.SizeImage = static_cast<uint32_t>(DibRowBytes(Header.Width, Header.BitCount, 32) * Bitmap.Height);
}

void GetDibSizes(const PixelImage& Bitmap, size_t& HeaderSize, size_t& ImageSize, int Colors)
{
    BitmapInfoHeader header;
    FillDibHeader(Bitmap, header, Colors);
    // Up to 8 bits a full colour table follows the header, at 4 bytes an entry: 16 colours give 40
    // + 4 * 16 = 104 bytes.
    if (header.BitCount > 8)
        HeaderSize = BitmapHeaderSize + ((header.Compression & 3) != 0 ? 12 : 0);
    else
        HeaderSize = BitmapHeaderSize + 4 * (size_t{1} << header.BitCount);
    ImageSize = header.SizeImage;
}

bool ReadDibBits(const PixelImage& Bitmap, const Palette& Palette, BitmapInfoHeader& Header, Bytes& Bits, int Colors)
{
    FillDibHeader(Bitmap, Header, Colors);
    // An empty palette asks for the standard one of the chosen depth. The result is false for an
    // image without rows.
    Bits = EncodeDibRows(Bitmap, Header.BitCount, Palette.empty() ? StandardPalette(Header.BitCount) : Palette);
    return Bitmap.Height > 0;
}

Palette PaletteFromDibHeader(ByteSpan Header)
{
    const BitmapInfoHeader h = ReadBitmapHeader(Header, 0, "Bitmap data");
    const uint64_t entries = DibColorTableEntries(h);
    // Depths above 8 bits have no colour table unless the header names colours used, and give an
    // empty palette.
    if (entries == 0)
        return {};
    return ReadColorTable(Header, BitmapHeaderSize, entries, "Bitmap data");
}

void CursorFromImageData(MemoryStream& Stream, HIcon& Handle)
{
    const Bytes data = Stream.ReadRest();
    // Empty data is no error and leaves the caller's handle as it was.
    if (data.empty())
        return;
    HIcon made = CreateIconFromResource(data, false);
    if (!made)
        throw ResourceError("Invalid cursor");
    Handle = std::move(made);
}

void IconFromImageData(MemoryStream& Stream, HIcon& Handle, Palette& Palette)
{
    const Bytes data = Stream.ReadRest();
    // Data no longer than a header has no pixels and is passed over without an error; handle and
    // palette stay unchanged.
    if (data.size() <= BitmapHeaderSize)
        return;
    HIcon made = CreateIconFromResource(data, true);
    if (!made)
        throw ResourceError("Invalid Icon");
    // Reading the palette can raise an error, so the handle is replaced after it.
    Palette = PaletteFromDibHeader(data);
    Handle = std::move(made);
}

void WriteCursorImage(MemoryStream& Stream, const HIcon& Cursor)
{
    TIconInfo info;
    if (!GetIconInfo(Cursor, info))
        throw ResourceError("Invalid cursor");
    // Cursor data begins with its hot spot, so the written data reads back as a cursor.
    Stream.WriteU16(static_cast<uint16_t>(info.HotSpotX));
    Stream.WriteU16(static_cast<uint16_t>(info.HotSpotY));
    // A cursor is written in two colours, also when its handle has a colour bitmap.
    WriteImageData(Stream, info, 2);
}

void WriteIconImage(MemoryStream& Stream, const HIcon& Icon, int Colors)
{
    TIconInfo info;
    if (!GetIconInfo(Icon, info))
        throw ResourceError("Invalid Icon");
    WriteImageData(Stream, info, Colors);
}

void DrawIconStretched(PixelImage& DC, const HIcon& Icon, int X, int Y, int W, int H)
{
    if (!Icon || !Icon->IsIcon)
        return;
    const TIconHandle& icon = *Icon;
    StretchPixels(DC, X, Y, W, H, icon.Width, icon.Height, [&icon](uint32_t& pixel, int sx, int sy) {
        const size_t i = static_cast<size_t>(sy) * static_cast<size_t>(icon.Width) + static_cast<size_t>(sx);
        // Pixels with alpha are blended and need no mask. In the other two cases a set AND bit
        // keeps what is on the canvas.
        if (icon.HasAlpha) {
            pixel = BlendOver(icon.Colour.Pixels[i], pixel);
        } else if (icon.Monochrome) {
            // The two masks give four results: AND 0 with XOR 0 paints black, 0 with 1 white, 1
            // with 0 leaves the pixel, and 1 with 1 inverts its colour. The inversion spares the
            // alpha byte.
            if (!icon.AndMask[i])
                pixel = 0xFF000000u;
            if (icon.XorMask[i])
                pixel ^= 0x00FFFFFFu;
        } else if (!icon.AndMask[i]) {
            pixel = 0xFF000000u | (icon.Colour.Pixels[i] & 0x00FFFFFFu);
        }
    });
}

TExCursor::TExCursor() : Image(std::make_shared<TCursorImage>())
{
    Transparent = true;
}

void TExCursor::Assign(const TGraphic* Source)
{
    // Null empties the cursor and another cursor shares its image; any other graphic is ignored
    // without a change notice.
    if (!Source) {
        NewImage({}, nullptr);
    } else if (const auto* cursor = dynamic_cast<const TExCursor*>(Source)) {
        Image = cursor->Image;
    } else {
        return;
    }
    Changed();
}

void TExCursor::Draw(PixelImage& Canvas, const TResourceRect& Rect)
{
    DrawIcon(Canvas, Rect.Left, Rect.Top, GetHandle());
}

void TExCursor::SetHeight(int)
{
    throw ResourceError("Can't set cursor size");
}

void TExCursor::SetWidth(int)
{
    throw ResourceError("Can't set cursor size");
}

void TExCursor::LoadFromStream(MemoryStream& Stream)
{
    // The bytes are stored undecoded, so invalid cursor data raises its error when the handle is
    // first needed, not here.
    NewImage({}, std::make_unique<MemoryStream>(Stream.ReadRest()));
    Changed();
}

void TExCursor::SaveToStream(MemoryStream& Stream)
{
    ImageNeeded();
    // A loaded cursor gives back the very bytes it was loaded from, as nothing is encoded again.
    Stream.Write(Image->Stream->span());
}

void TExCursor::LoadFromClipboardFormat()
{
    throw ResourceError("Can't get cursor on clipboard");
}

void TExCursor::SaveToClipboardFormat()
{
    throw ResourceError("Can't put cursor on clipboard");
}

HIcon TExCursor::GetHandle()
{
    HandleNeeded();
    return Image->Handle;
}

void TExCursor::HandleNeeded()
{
    // With neither handle nor stream the cursor is empty, and GetHandle returns a null handle.
    if (Image->Handle || !Image->Stream)
        return;
    // The stream may stand at its end after an earlier read, and CursorFromImageData reads from
    // the current position.
    Image->Stream->Seek(0);
    CursorFromImageData(*Image->Stream, Image->Handle);
}

void TExCursor::ImageNeeded()
{
    if (Image->Stream)
        return;
    if (!Image->Handle)
        throw ResourceError("Invalid cursor");
    auto stream = std::make_unique<MemoryStream>();
    WriteCursorImage(*stream, Image->Handle);
    // Stored once it is completely written, so an error on the way leaves no partial stream
    // behind.
    Image->Stream = std::move(stream);
}

void TExCursor::NewImage(HIcon Handle, std::unique_ptr<MemoryStream> Stream)
{
    // The old image may be shared with other cursors through Assign, so it is left as it is and a
    // new one takes its place.
    auto image = std::make_shared<TCursorImage>();
    image->Handle = std::move(Handle);
    image->Stream = std::move(Stream);
    Image = std::move(image);
}

TExIcon::TExIcon() : Image(std::make_shared<TExIconImage>()) {}

void TExIcon::ForgetPalette()
{
    Palette.clear();
}

void TExIcon::Assign(const TGraphic* Source)
{
    const auto* icon = dynamic_cast<const TExIcon*>(Source);
    if (!icon)
        return TGraphic::Assign(Source);
    // Size and pixel format belong to the icon object and not to the shared image, so they are
    // copied one by one.
    Image = icon->Image;
    PixelFormat = icon->PixelFormat;
    Width = icon->Width;
    Height = icon->Height;
    ForgetPalette();
    Changed();
}

void TExIcon::Draw(PixelImage& Canvas, const TResourceRect& Rect)
{
    DrawIconStretched(Canvas, GetHandle(), Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
}

int TExIcon::GetHeight()
{
    // The size is known once the data is decoded, so asking for it can raise the errors of
    // HandleNeeded.
    HandleNeeded();
    return Height;
}

int TExIcon::GetWidth()
{
    HandleNeeded();
    return Width;
}

void TExIcon::SetHeight(int Value)
{
    // A size can be set while the icon is empty; decoding an image later replaces it with the size
    // in its header.
    if (!GetEmpty())
        throw ResourceError("Can't resize icon");
    Height = Value;
}

void TExIcon::SetWidth(int Value)
{
    if (!GetEmpty())
        throw ResourceError("Can't resize icon");
    Width = Value;
}

fab::Palette TExIcon::GetPalette()
{
    // Read from the stream's colour table on first use and kept until ForgetPalette. An icon that
    // has just a handle is encoded first.
    if (Palette.empty()) {
        ImageNeeded();
        Palette = PaletteFromDibHeader(Image->Stream->span());
    }
    return Palette;
}

void TExIcon::GetDrawnSize(int& DrawnWidth, int& DrawnHeight)
{
    // This is the size of the handle itself, which need not be the one in the header; an empty
    // icon gives 0 by 0.
    const HIcon handle = GetHandle();
    DrawnWidth = handle ? handle->Width : 0;
    DrawnHeight = handle ? handle->Height : 0;
}

void TExIcon::SaveToFile(const std::string& FileName)
{
    ImageNeeded();
    // The whole file is composed first, so a failure leaves no half-written file behind.
    MemoryStream file;
    file.WriteU16(0);
    file.WriteU16(1);
    file.WriteU16(1);
    // One byte each for width, height and colours: 256 is stored as 0, which the icon format reads
    // as 256 for a size and as "256 or more" for colours.
    file.WriteU8(static_cast<uint8_t>(GetWidth()));
    file.WriteU8(static_cast<uint8_t>(GetHeight()));
    file.WriteU8(static_cast<uint8_t>(GetColorCount()));
    file.WriteU8(0);
    file.WriteU16(1);
    file.WriteU16(static_cast<uint16_t>(GetBitsPerPixel()));
    file.WriteU32(static_cast<uint32_t>(Image->Stream->Size()));
    // The image starts right behind the fields above: 6 bytes of file header and 16 of the single
    // directory entry.
    file.WriteU32(22);
    SaveToStream(file);
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    if (!out)
        throw ResourceError("Cannot create file \"" + FileName + "\"");
    out.write(reinterpret_cast<const char*>(file.bytes().data()), static_cast<std::streamsize>(file.Size()));
    // Flushing forces buffered bytes out, so a write error shows up here and not unseen in the
    // destructor.
    if (!out.flush())
        throw ResourceError("Cannot write file \"" + FileName + "\"");
}

void TExIcon::LoadFromStream(MemoryStream& Stream)
{
    auto data = std::make_unique<MemoryStream>(Stream.ReadRest());
    ForgetPalette();
    NewImage({}, std::move(data));
    Changed();
}

void TExIcon::SaveToStream(MemoryStream& Stream)
{
    ImageNeeded();
    Stream.Write(Image->Stream->span());
}

void TExIcon::LoadFromClipboardFormat()
{
    throw ResourceError("Clipboard not supported for icons");
}

void TExIcon::SaveToClipboardFormat()
{
    throw ResourceError("Clipboard not supported for icons");
}

HIcon TExIcon::GetHandle()
{
    HandleNeeded();
    return Image->Handle;
}

void TExIcon::HandleNeeded()
{
    if (Image->Handle || !Image->Stream)
        return;
    MemoryStream& data = *Image->Stream;
    data.Seek(0);
    // The header is copied out first because IconFromImageData reads the stream to its end.
    uint8_t header[BitmapHeaderSize];
    data.ReadBuffer(header, sizeof header);
    data.Seek(0);
    ForgetPalette();
    HIcon made;
    IconFromImageData(data, made, Palette);
    const BitmapInfoHeader h = ReadBitmapHeader(ByteSpan(header, sizeof header), 0, "Icon data");
    Width = h.Width;
    // The header counts colour and mask rows together, so 64 means an icon 32 pixels high.
    Height = h.Height / 2;
    switch (h.BitCount) {
    case 1: PixelFormat = TPixelFormat::pf1bit; break;
    case 4: PixelFormat = TPixelFormat::pf4bit; break;
    case 8: PixelFormat = TPixelFormat::pf8bit; break;
    // Other depths, such as 24 or 32 bits, are refused. The handle is stored after this check, so
    // the image stays without one and the next call raises the error again.
    default: throw ResourceError("Invalid pixel format for ExIcon");
    }
    Image->Handle = std::move(made);
}

void TExIcon::ImageNeeded()
{
    if (Image->Stream)
        return;
    if (!Image->Handle)
        throw ResourceError("Invalid ex icon");
    int colors = 0;
    // The handle is written back at the depth recorded in PixelFormat; a format outside these
    // three cannot be encoded.
    switch (PixelFormat) {
    case TPixelFormat::pf1bit: colors = 2; break;
    case TPixelFormat::pf4bit: colors = 16; break;
    case TPixelFormat::pf8bit: colors = 256; break;
    default: throw ResourceError("Invalid colour format");
    }
    auto stream = std::make_unique<MemoryStream>();
    WriteIconImage(*stream, Image->Handle, colors);
    Image->Stream = std::move(stream);
}

void TExIcon::NewImage(HIcon Handle, std::unique_ptr<MemoryStream> Stream)
{
    // Sharing icons keep the old image, as with cursors.
    auto image = std::make_shared<TExIconImage>();
    image->Handle = std::move(Handle);
    image->Stream = std::move(Stream);
    Image = std::move(image);
}

TPixelFormat TExIcon::GetPixelFormat()
{
    HandleNeeded();
    return PixelFormat;
}

int TExIcon::GetBitsPerPixel()
{
    switch (GetPixelFormat()) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    default: throw ResourceError("Invalid pixel format in TExIcon");
    }
}

int TExIcon::GetColorCount()
{
    return 1 << GetBitsPerPixel();
}

}
