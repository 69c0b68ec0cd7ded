/*
 * Creates blank image resources, converts their data to and from pictures, and puts a file header
 * before the data on saving. Data holds the resource form alone; the headers are worked out from
 * it at each save. A group's InitNew builds one blank image, describes it in a 14-byte entry that
 * refers to it by id, and hands it to the module. An icon's format and size can be set only while
 * its Data is empty, so that must come before its InitNew.
 */
#include "resources/ResourceGraphics.h"

#include <algorithm>

namespace fab {

namespace {

// Counts Initialize calls not yet matched by Finalize; only a call that finds it at zero registers
// the classes.
int g_initCount = 0;

// Icons larger than this are refused before their blank data is allocated.
constexpr int MaxIconSide = 4096;

// Stored entries put blue first. The caller must provide 4 bytes for each colour.
void WriteColorTable(uint8_t* at, const Palette& colors)
{
    for (const PaletteEntry& e : colors) {
        at[0] = e.Blue;
        at[1] = e.Green;
        at[2] = e.Red;
        at[3] = e.Flags;
        at += 4;
    }
}

// InitNew asks only for depths that have a colour table, so the default case stands for 256
// colours.
const Palette& IconPalette(uint64_t colors)
{
    switch (colors) {
    case 2: return TwoColourPalette();
    case 16: return SystemPalette16();
    default: return SystemPalette256();
    }
}

}

void TGraphicsResource::SaveToStream(MemoryStream& Stream)
{
    WriteFileHeader(Stream, Data().Size());
    Stream.Write(Data().span());
}

void TGraphicsResource::StoreGraphicStream(TPicture& Picture)
{
    TGraphic* graphic = Picture.Graphic();
    if (!graphic)
        throw ResourceError("The picture holds no graphic to store");
    // The graphic writes to a separate stream first, so one that throws midway leaves the old Data
    // intact.
    MemoryStream written;
    graphic->SaveToStream(written);
    Data().Clear();
    Data().Write(written.span());
    SetDirty();
}

void TCursorResource::SaveToStream(MemoryStream& Stream)
{
    if (!IncludeFileHeader) {
        Stream.Write(Data().span());
        return;
    }
    // Without these 4 hot-spot bytes the size below would wrap around. They move into the file
    // entry, so a blank cursor of 308 bytes is followed in its file by 304 bytes of image.
    RequireBytes(Data().span(), 0, 4, "Cursor resource data");
    WriteFileHeader(Stream, Data().Size() - 4);
    Stream.Write(Data().span().subspan(4));
}

void TCursorResource::InitNew()
{
    // 4 bytes of hot spot, 40 of header, 8 of colour table, then 128 each for the XOR and AND rows
    // of 32 x 32 one-bit pixels.
    Bytes blank(308, 0);
    BitmapInfoHeader h;
    h.Width = 32;
    h.Height = 64;
    h.BitCount = 1;
    WriteBitmapHeader(blank.data() + 4, h);
    // The second table entry, at 4 + 40 + 4; the first stays black.
    const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0};
    std::copy_n(white, 4, blank.data() + 48);
    // The AND rows start at 180 and are all ones over zero XOR rows, so the blank cursor leaves
    // the target untouched.
    std::fill(blank.begin() + 180, blank.end(), 0xFF);
    Data().Clear();
    Data().Write(blank);
    TGraphicsResource::InitNew();
}

void TCursorResource::WriteFileHeader(MemoryStream& Stream, size_t Size)
{
    if (!IncludeFileHeader)
        return;
    const char* what = "Cursor resource data";
    const uint16_t hotX = ReadU16(Data().span(), 0, what);
    const uint16_t hotY = ReadU16(Data().span(), 2, what);
    // Readers size the image by the entry, so it describes the image the data holds; data too
    // short for a bitmap header keeps the system's cursor size.
    int width = SystemCursorWidth, height = SystemCursorHeight, colors = 2;
    if (Data().Size() >= 4 + BitmapHeaderSize) {
        const BitmapInfoHeader h = ReadBitmapHeader(Data().span(), 4, what);
        width = h.Width;
        height = h.Height / 2;
        // 1 bit gives 2 colours and 4 bits give 16; from 8 bits on the count does not fit the byte
        // and is written as 0.
        colors = h.BitCount >= 1 && h.BitCount < 8 ? 1 << h.BitCount : 0;
    }
    Stream.WriteU16(0);
    Stream.WriteU16(2);
    Stream.WriteU16(1);
    // One byte each, so 256 is stored as 0, as the format means it.
    Stream.WriteU8(static_cast<uint8_t>(width));
    Stream.WriteU8(static_cast<uint8_t>(height));
    Stream.WriteU8(static_cast<uint8_t>(colors));
    Stream.WriteU8(0);
    // In a cursor file the hot spot takes the two words that an icon entry uses for planes and
    // bits.
    Stream.WriteU16(hotX);
    Stream.WriteU16(hotY);
    Stream.WriteU32(static_cast<uint32_t>(Size));
    // The image starts after the 6-byte file header and one 16-byte entry.
    Stream.WriteU32(22);
}

void TCursorResource::GetPicture(TPicture& Picture)
{
    TExCursor cursor;
    // Loading starts at the stream's position, which earlier writes have left at the end.
    Data().Seek(0);
    cursor.LoadFromStream(Data());
    Picture.SetGraphic(&cursor);
}

int TIconResource::GetWidth() const
{
    if (Data().Size() == 0)
        return Width;
    return ReadBitmapHeader(Data().span(), 0, "Icon resource data").Width;
}

int TIconResource::GetHeight() const
{
    if (Data().Size() == 0)
        return Height;
    // The header counts the rows of both the colour image and the mask.
    return ReadBitmapHeader(Data().span(), 0, "Icon resource data").Height / 2;
}

TPixelFormat TIconResource::GetPixelFormat() const
{
    if (Data().Size() == 0)
        return PixelFormat;
    const BitmapInfoHeader h = ReadBitmapHeader(Data().span(), 0, "Icon resource data");
    switch (h.BitCount) {
    case 1: return TPixelFormat::pf1bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    case 16:
        // Without masks a 16-bit pixel has five bits a channel, hence pf15bit; with masks it is
        // reported as pf16bit whatever they are.
        if (h.Compression == BI_RGB)
            return TPixelFormat::pf15bit;
        return h.Compression == BI_BITFIELDS ? TPixelFormat::pf16bit : TPixelFormat::pfCustom;
    case 24: return TPixelFormat::pf24bit;
    case 32: return h.Compression == BI_RGB ? TPixelFormat::pf32bit : TPixelFormat::pfCustom;
    default: return TPixelFormat::pfCustom;
    }
}

int TIconResource::GetBitsPerPixel() const
{
    switch (GetPixelFormat()) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    // 16-bit pixels without masks are 16 bits as well: blank 16-bit icons are written so.
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: return 16;
    default: throw ResourceError("Invalid pixel format in TIconResource");
    }
}

int TIconResource::GetColorCount() const
{
    return 1 << GetBitsPerPixel();
}

void TIconResource::SetPixelFormat(TPixelFormat Value)
{
    // Once there is data the getters read its header, so a changed field would have no effect.
    if (Data().Size() != 0)
        throw ResourceError("Can't change icon pixel format");
    PixelFormat = Value;
}

void TIconResource::SetWidth(int Value)
{
    if (Data().Size() != 0)
        throw ResourceError("Can't change icon width");
    Width = Value;
}

void TIconResource::SetHeight(int Value)
{
    if (Data().Size() != 0)
        throw ResourceError("Can't change icon height");
    Height = Value;
}

void TIconResource::InitNew()
{
    // On an icon that already has data these values come from its header, so calling this again
    // blanks it at the same size and depth.
    const int w = GetWidth(), h = GetHeight(), bits = GetBitsPerPixel();
    if (w <= 0 || h <= 0 || w > MaxIconSide || h > MaxIconSide)
        throw ResourceError("Invalid icon size " + std::to_string(w) + " x " + std::to_string(h));
    const uint64_t colors = uint64_t{1} << bits;
    // For 32 x 32 at 4 bits: 128 bytes of mask, 512 of colour and 64 of table, which with the
    // 40-byte header make 744.
    const auto maskSize = static_cast<size_t>(DibRowBytes(w, 1, 32) * h);
    const auto colourSize = static_cast<size_t>(DibRowBytes(w, bits, 32) * h);
    const size_t tableSize = colors <= 256 ? 4 * colors : 0;
    Bytes blank(BitmapHeaderSize + tableSize + colourSize + maskSize, 0);
    BitmapInfoHeader header;
    header.Width = w;
    header.Height = 2 * h;
    header.BitCount = static_cast<uint16_t>(bits);
    WriteBitmapHeader(blank.data(), header);
    if (tableSize != 0)
        WriteColorTable(blank.data() + BitmapHeaderSize, IconPalette(colors));
    // The mask is the last block; all ones means that each target pixel is kept.
    std::fill(blank.end() - static_cast<std::ptrdiff_t>(maskSize), blank.end(), 0xFF);
    Data().Clear();
    Data().Write(blank);
    TGraphicsResource::InitNew();
}

void TIconResource::WriteFileHeader(MemoryStream& Stream, size_t Size)
{
    if (!IncludeFileHeader)
        return;
    const int width = GetWidth(), height = GetHeight(), colors = GetColorCount(), bits = GetBitsPerPixel();
    Stream.WriteU16(0);
    Stream.WriteU16(1);
    Stream.WriteU16(1);
    // Sizes and colour counts are cut to one byte, so 256 is stored as 0.
    Stream.WriteU8(static_cast<uint8_t>(width));
    Stream.WriteU8(static_cast<uint8_t>(height));
    Stream.WriteU8(static_cast<uint8_t>(colors));
    Stream.WriteU8(0);
    Stream.WriteU16(1);
    Stream.WriteU16(static_cast<uint16_t>(bits));
    Stream.WriteU32(static_cast<uint32_t>(Size));
    Stream.WriteU32(22);
}

void TIconResource::GetPicture(TPicture& Picture)
{
    TExIcon icon;
    // An icon without data yields a newly made, unloaded TExIcon instead of a read error.
    if (Data().Size() != 0) {
        Data().Seek(0);
        icon.LoadFromStream(Data());
    }
    Picture.SetGraphic(&icon);
}

void TBitmapResource::InitNew()
{
    BitmapInfoHeader h;
    h.Width = 32;
    h.Height = 32;
    h.BitCount = 24;
    h.SizeImage = static_cast<uint32_t>(DibRowBytes(32, 24, 32) * 32);
    Data().Clear();
    WriteBitmapHeader(Data(), h);
    // The bytes added after the header are zero, which is black: 32 rows of 96 bytes make 3072, so
    // Data holds 3112.
    Data().SetSize(BitmapHeaderSize + h.SizeImage);
    TGraphicsResource::InitNew();
}

size_t TBitmapResource::PixelRowsOffset() const
{
    return ReadDibLayout(Data().span(), 0, "Bitmap resource data").BitsOffset;
}

void TBitmapResource::WriteFileHeader(MemoryStream& Stream, size_t Size)
{
    if (!IncludeFileHeader)
        return;
    // Found before anything is written, so an unreadable header raises with the output still
    // untouched.
    const size_t bitsOffset = PixelRowsOffset();
    Stream.WriteText("BM");
    Stream.WriteU32(static_cast<uint32_t>(14 + Size));
    Stream.WriteU16(0);
    Stream.WriteU16(0);
    // Offsets in the file count from its own 14-byte header: 14 + 40 = 54 for a 24-bit bitmap
    // without a table.
    Stream.WriteU32(static_cast<uint32_t>(14 + bitsOffset));
}

void TBitmapResource::GetPicture(TPicture& Picture)
{
    const char* what = "Bitmap resource data";
    const DibLayout layout = ReadDibLayout(Data().span(), 0, what);
    Picture.Bitmap().SetPixels(DecodeDib(Data().span(), layout, layout.BitsOffset, what));
}

void TBitmapResource::SetPicture(TPicture& Picture)
{
    TGraphic* graphic = Picture.Graphic();
    if (!graphic)
        throw ResourceError("The picture holds no graphic to store");
    // Rendering and encoding finish before Data is cleared, so a failure in either keeps the old
    // bitmap.
    const PixelImage pixels = RenderGraphic(*graphic);
    const Bytes rows = EncodeDibRows(pixels, 24, {});
    BitmapInfoHeader h;
    h.Width = pixels.Width;
    h.Height = pixels.Height;
    h.BitCount = 24;
    h.SizeImage = static_cast<uint32_t>(rows.size());
    Data().Clear();
    WriteBitmapHeader(Data(), h);
    Data().Write(rows);
    SetDirty();
}

void TGroupResource::SaveToStream(MemoryStream&)
{
    throw ResourceError("Not yet implemented");
}

// The three words are a reserved zero, the kind (1 for icons, 2 for cursors) and the entry count,
// which AppendEntry raises.
void TGroupResource::ResetGroup(uint16_t kind)
{
    Data().Clear();
    Data().WriteU16(0);
    Data().WriteU16(kind);
    Data().WriteU16(0);
}

void TGroupResource::AppendEntry(const uint8_t (&entry)[14])
{
    const uint16_t count = ReadU16(Data().span(), 4, "Group resource data");
    PutU16(Data().data() + 4, static_cast<uint16_t>(count + 1));
    // Uses the count from before the increase: the data is cut or padded to end right after the
    // existing entries. With one entry that is 20 bytes, and the new one brings it to 34.
    Data().SetSize(6 + 14 * size_t{count});
    Data().Seek(Data().Size());
    Data().Write(entry, sizeof entry);
}

void TCursorGroupResource::InitNew()
{
    ResetGroup(2);
    TGroupResource::InitNew();
    const uint16_t id = Module()->GetFreeResourceId();
    auto image = TCursorResource::CreateNew(Module(), id);
    image->InitNew();
    uint8_t entry[14] = {};
    PutU16(entry, SystemCursorWidth);
    // Cursor entries store sizes as words and the height of both masks together, here 64.
    PutU16(entry + 2, 2 * SystemCursorHeight);
    PutU16(entry + 4, 1);
    PutU16(entry + 6, 1);
    // The size includes the 4 hot-spot bytes, as they are part of the resource. It is read before
    // Adopt, because the move leaves image empty.
    PutU32(entry + 8, static_cast<uint32_t>(image->Data().Size()));
    PutU16(entry + 12, id);
    Module()->Adopt(std::move(image));
    AppendEntry(entry);
    Changed();
}

void TIconGroupResource::InitNew()
{
    ResetGroup(1);
    TGroupResource::InitNew();
    const uint16_t id = Module()->GetFreeResourceId();
    auto image = TIconResource::CreateNew(Module(), id);
    // The setters must run before the image's InitNew, which fills Data and so locks them.
    image->SetPixelFormat(PixelFormat);
    image->SetWidth(Width);
    image->SetHeight(Height);
    image->InitNew();
    uint8_t entry[14] = {};
    // The getters now read the header just written. Unlike a cursor entry, this one holds single
    // bytes and the height of the picture alone, 32 by default.
    entry[0] = static_cast<uint8_t>(image->GetWidth());
    entry[1] = static_cast<uint8_t>(image->GetHeight());
    entry[2] = static_cast<uint8_t>(image->GetColorCount());
    PutU16(entry + 4, 1);
    PutU16(entry + 6, static_cast<uint16_t>(image->GetBitsPerPixel()));
    PutU32(entry + 8, static_cast<uint32_t>(image->Data().Size()));
    PutU16(entry + 12, id);
    Module()->Adopt(std::move(image));
    AppendEntry(entry);
    Changed();
}

void InitializeResourceGraphics()
{
    if (g_initCount++ > 0)
        return;
    RegisterResourceClasses({&ResourceClassOf<TCursorGroupResource>(), &ResourceClassOf<TIconGroupResource>(),
                             &ResourceClassOf<TBitmapResource>()});
}

void FinalizeResourceGraphics()
{
    // A surplus call leaves the count at zero, so the next Initialize still counts as the first.
    if (g_initCount > 0)
        --g_initCount;
}

}
