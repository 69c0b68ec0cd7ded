/*
 * Reads and writes the parts of device-independent bitmaps. ReadDibLayout works out where colour
 * table, masks and pixels lie, and DecodeDib follows that layout, reads the table and passes the
 * pixels to the run-length or the plain decoder. Both decoders give opaque pixels with the top row
 * first, whichever way the rows are stored. EncodeDibRows goes the other way and stores the bottom
 * row first. Sizes claimed by the data are checked before memory is allocated for them.
 */
#include "resources/Dib.h"

#include <algorithm>
#include <limits>

namespace fab {

// Only the fields common to all headers of this kind are read; what a longer header adds is left
// alone, and Size is not judged here.
BitmapInfoHeader ReadBitmapHeader(ByteSpan data, size_t offset, const char* what)
{
    RequireBytes(data, offset, BitmapHeaderSize, what);
    BitmapInfoHeader h;
    h.Size = ReadU32(data, offset, what);
    h.Width = ReadI32(data, offset + 4, what);
    h.Height = ReadI32(data, offset + 8, what);
    h.Planes = ReadU16(data, offset + 12, what);
    h.BitCount = ReadU16(data, offset + 14, what);
    h.Compression = ReadU32(data, offset + 16, what);
    h.SizeImage = ReadU32(data, offset + 20, what);
    h.XPelsPerMeter = ReadI32(data, offset + 24, what);
    h.YPelsPerMeter = ReadI32(data, offset + 28, what);
    h.ClrUsed = ReadU32(data, offset + 32, what);
    h.ClrImportant = ReadU32(data, offset + 36, what);
    return h;
}

// The caller provides room for BitmapHeaderSize bytes. The casts keep the bits of signed fields,
// so a negative height, which marks top-down rows, survives.
void WriteBitmapHeader(uint8_t* at, const BitmapInfoHeader& h)
{
    PutU32(at, h.Size);
    PutU32(at + 4, static_cast<uint32_t>(h.Width));
    PutU32(at + 8, static_cast<uint32_t>(h.Height));
    PutU16(at + 12, h.Planes);
    PutU16(at + 14, h.BitCount);
    PutU32(at + 16, h.Compression);
    PutU32(at + 20, h.SizeImage);
    PutU32(at + 24, static_cast<uint32_t>(h.XPelsPerMeter));
    PutU32(at + 28, static_cast<uint32_t>(h.YPelsPerMeter));
    PutU32(at + 32, h.ClrUsed);
    PutU32(at + 36, h.ClrImportant);
}

void WriteBitmapHeader(MemoryStream& stream, const BitmapInfoHeader& header)
{
    uint8_t b[BitmapHeaderSize];
    WriteBitmapHeader(b, header);
    stream.Write(b, sizeof b);
}

// Rounds a row up to a multiple of Alignment bits and gives bytes: 5 pixels of 24 bits are 120
// bits, 151 after the addition, cut back to 128, which is 16 bytes.
int64_t DibRowBytes(int64_t Pixels, int BitsPerPixel, int Alignment)
{
    const int64_t bits = Pixels * BitsPerPixel + Alignment - 1;
    return (bits - bits % Alignment) / 8;
}

uint64_t DibColorTableEntries(const BitmapInfoHeader& header)
{
    // A count in the header holds for deep bitmaps too, as their table still takes up room before
    // the pixels. Zero means a full table up to 8 bits, such as 16 entries for 4 bits, and none
    // above.
    if (header.ClrUsed != 0)
        return header.ClrUsed;
    if (header.BitCount <= 8)
        return uint64_t{1} << header.BitCount;
    return 0;
}

// The three masks follow a header of the basic size. A longer header has them inside its own Size,
// so they add nothing there.
uint64_t DibMaskBytes(const BitmapInfoHeader& header)
{
    return header.Compression == BI_BITFIELDS && header.Size == BitmapHeaderSize ? 12 : 0;
}

Palette ReadColorTable(ByteSpan data, size_t offset, uint64_t entries, const char* what, size_t entryBytes)
{
    // Checked before the palette is allocated, so the claimed number of entries cannot exceed what
    // the data holds.
    RequireBytes(data, offset, entries * entryBytes, what);
    Palette colors(static_cast<size_t>(entries));
    for (size_t i = 0; i < colors.size(); ++i) {
        const uint8_t* e = data.data() + offset + entryBytes * i;
        // Stored order is blue, green, red; a fourth byte, where entries have one, is ignored.
        colors[i] = PaletteEntry{e[2], e[1], e[0], 0};
    }
    return colors;
}

namespace {

constexpr uint32_t Opaque = 0xFF000000u;

uint32_t ToArgb(const PaletteEntry& e)
{
    return Opaque | uint32_t{e.Red} << 16 | uint32_t{e.Green} << 8 | e.Blue;
}

// A colour-table index beyond the table draws opaque black.
uint32_t IndexedColour(const Palette& colors, uint32_t index)
{
    return index < colors.size() ? ToArgb(colors[index]) : Opaque;
}

// Scales the bits of one channel selected by a bit-field mask to 0..255.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0)
        return 0;
    // The loop ends because the mask has at least one bit set.
    int shift = 0;
    while (!(mask >> shift & 1u))
        ++shift;
    const uint32_t max = mask >> shift;
    // With mask 0x7C00 the shift is 10 and max is 31, so a channel of 31 gives 255 and one of 16
    // gives 131.
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255u / max);
}

struct Masks {
    uint32_t Red, Green, Blue;
};

// Without masks in the data, 16-bit pixels have five bits for each channel and the others eight.
// ReadPixel uses the result for 16 and 32 bits only.
Masks PixelMasks(ByteSpan data, const BitmapInfoHeader& h, size_t masksOffset, const char* what)
{
    if (h.Compression == BI_BITFIELDS)
        return {ReadU32(data, masksOffset, what), ReadU32(data, masksOffset + 4, what),
                ReadU32(data, masksOffset + 8, what)};
    if (h.BitCount == 16)
        return {0x7C00, 0x03E0, 0x001F};
    return {0xFF0000, 0x00FF00, 0x0000FF};
}

// ReadPixel depends on this check, since it takes every depth it does not name as 32 bits.
// Run-length data does not come here; DecodeDib sends it elsewhere.
bool SupportedFormat(const BitmapInfoHeader& h)
{
    switch (h.BitCount) {
    case 1: case 4: case 8: case 24:
        return h.Compression == BI_RGB;
    case 16: case 32:
        return h.Compression == BI_RGB || h.Compression == BI_BITFIELDS;
    default:
        return false;
    }
}

// The leftmost pixel sits in the highest bits: at 1 bit, pixel 10 is in byte 1 and shifted down by
// 5; at 4 bits, even pixels take the high half.
uint32_t ReadPixel(const uint8_t* row, int64_t x, int bits, const Palette& colors, const Masks& m)
{
    switch (bits) {
    case 1: return IndexedColour(colors, row[x / 8] >> (7 - x % 8) & 1u);
    case 4: return IndexedColour(colors, row[x / 2] >> (x % 2 ? 0 : 4) & 0xFu);
    case 8: return IndexedColour(colors, row[x]);
    case 24: return Opaque | uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x];
    default: break;
    }
    const uint32_t v = bits == 16 ? uint32_t{row[2 * x]} | uint32_t{row[2 * x + 1]} << 8
                                  : uint32_t{row[4 * x]} | uint32_t{row[4 * x + 1]} << 8
                                        | uint32_t{row[4 * x + 2]} << 16 | uint32_t{row[4 * x + 3]} << 24;
    return Opaque | uint32_t{MaskedChannel(v, m.Red)} << 16 | uint32_t{MaskedChannel(v, m.Green)} << 8
        | MaskedChannel(v, m.Blue);
}

}

// The number of rows comes from the caller; of h.Height only the sign counts here, for the
// direction of the rows.
PixelImage DecodeDibRows(ByteSpan data, const BitmapInfoHeader& h, const Palette& colors,
                         size_t masksOffset, size_t bitsOffset, int64_t rows, const char* what)
{
    if (!SupportedFormat(h))
        throw ResourceError(std::string(what) + " has a pixel format that cannot be read");
    if (h.Width < 0 || rows < 0 || rows > std::numeric_limits<int32_t>::max())
        throw ResourceError(std::string(what) + " has an invalid size");
    const Masks masks = PixelMasks(data, h, masksOffset, what);
    const int64_t rowBytes = DibRowBytes(h.Width, h.BitCount, 32);
    // Covers all rows at once, before the image is allocated, so the loops below read without
    // further checks.
    RequireBytes(data, bitsOffset, static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(rows), what);
    if (h.Width == 0 || rows == 0)
        return {};
    PixelImage image(h.Width, static_cast<int>(rows));
    const bool topDown = h.Height < 0;
    for (int y = 0; y < image.Height; ++y) {
        // In a bottom-up bitmap of 3 rows, the top row of the image is stored row 2.
        const int64_t stored = topDown ? y : rows - 1 - y;
        const uint8_t* row = data.data() + bitsOffset + static_cast<size_t>(stored * rowBytes);
        for (int x = 0; x < image.Width; ++x)
            image.At(x, y) = ReadPixel(row, x, h.BitCount, colors, masks);
    }
    return image;
}

namespace {

// A compressed bitmap may claim many pixels per byte (a line or the rest of the image can be
// skipped in two bytes), but not without bound: one allocation per claimed pixel follows.
constexpr uint64_t MaxRlePixelsPerByte = 256;
// Keeps short data usable: 100 bytes would allow only 25,600 pixels by the ratio, but may claim up
// to 1,048,576.
constexpr uint64_t MinRlePixelLimit = uint64_t{1} << 20;

// Decodes RLE8 or RLE4 rows into palette indices, stored rows first (bottom-up); skipped
// pixels keep index 0. Runs past the right edge are cut.
std::vector<uint8_t> DecodeRleIndices(ByteSpan data, size_t at, int64_t width, int64_t rows, bool four,
                                      const char* what)
{
    // The caller has bounded width times rows by the length of the data.
    std::vector<uint8_t> indices(static_cast<size_t>(width * rows), 0);
    int64_t x = 0, y = 0;
    auto next = [&] {
        RequireBytes(data, at, 1, what);
        return data[at++];
    };
    // x moves on even when nothing is stored, so the rest of a run that is too long is dropped and
    // does not spill into the next row.
    auto put = [&](uint8_t index) {
        if (x < width && y < rows)
            indices[static_cast<size_t>(y * width + x)] = index;
        ++x;
    };
    // The i-th index a byte gives: the byte itself, or its high nibble then its low one.
    auto indexIn = [four](uint8_t b, int i) { return four ? static_cast<uint8_t>(i % 2 ? b & 0xF : b >> 4) : b; };
    // The data may end where the next code would start: the rest of the image is skipped.
    while (at < data.size() && y < rows) {
        // Every code starts with two bytes, and the declarators run in order, so count gets the
        // first.
        const uint8_t count = next(), value = next();
        // A repeated run: in RLE4 a count of 5 with the byte 0x12 gives the indices 1, 2, 1, 2, 1.
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(indexIn(value, i));
            continue;
        }
        // After a count of zero the second byte is a command: end of row, end of image, a move, or
        // from 3 upwards the number of literal indices that follow.
        switch (value) {
        case 0: x = 0; ++y; break;
        // This makes the loop condition false; pixels not yet set keep index 0.
        case 1: y = rows; break;
        case 2: {
            const uint8_t dx = next(), dy = next();
            x += dx;
            y += dy;
            break;
        }
        default: {
            // Five RLE4 indices take 3 bytes and one of padding. The padding is not required to be
            // there: if the data ends before it, the position passes the end and the loop stops.
            const size_t bytes = four ? (value + 1u) / 2 : value;
            RequireBytes(data, at, bytes, what);
            for (int i = 0; i < value; ++i) {
                put(indexIn(data[at + static_cast<size_t>(four ? i / 2 : i)], i));
            }
            // Absolute runs are padded to a 16-bit boundary.
            at += bytes + bytes % 2;
            break;
        }
        }
    }
    return indices;
}

// Works in two passes, as the codes move through rows in stored order: first all indices, then
// their colours, with the rows turned over where needed.
PixelImage DecodeRle(ByteSpan data, const BitmapInfoHeader& h, const Palette& colors, size_t bitsOffset,
                     int64_t rows, const char* what)
{
    const bool four = h.Compression == BI_RLE4;
    if (h.BitCount != (four ? 4 : 8))
        throw ResourceError(std::string(what) + " has a pixel format that cannot be read");
    if (h.Width < 0 || rows > std::numeric_limits<int32_t>::max())
        throw ResourceError(std::string(what) + " has an invalid size");
    // Asks for no bytes but makes sure the offset lies within the data, so the subtraction below
    // cannot wrap.
    RequireBytes(data, bitsOffset, 0, what);
    const uint64_t available = data.size() - bitsOffset;
    const uint64_t pixels = static_cast<uint64_t>(h.Width) * static_cast<uint64_t>(rows);
    if (pixels > std::max(MinRlePixelLimit, MaxRlePixelsPerByte * available))
        throw ResourceError(std::string(what) + " claims more pixels than its compressed rows can hold");
    if (pixels == 0)
        return {};
    const std::vector<uint8_t> indices = DecodeRleIndices(data, bitsOffset, h.Width, rows, four, what);
    PixelImage image(h.Width, static_cast<int>(rows));
    const bool topDown = h.Height < 0;
    for (int y = 0; y < image.Height; ++y) {
        const int64_t stored = topDown ? y : rows - 1 - y;
        for (int x = 0; x < image.Width; ++x) {
            const uint8_t index = indices[static_cast<size_t>(stored * h.Width + x)];
            image.At(x, y) = IndexedColour(colors, index);
        }
    }
    return image;
}

}

// The first field, the header's own size, tells the two kinds apart: the core header, with 16-bit
// sizes and three-byte table entries, and the info header with whatever extends it.
DibLayout ReadDibLayout(ByteSpan data, size_t offset, const char* what)
{
    DibLayout layout;
    BitmapInfoHeader& h = layout.Header;
    const uint32_t size = ReadU32(data, offset, what);
    if (size == CoreHeaderSize) {
        h.Size = size;
        // Width and height are unsigned here, so a bitmap with a core header is never top-down.
        h.Width = ReadU16(data, offset + 4, what);
        h.Height = ReadU16(data, offset + 6, what);
        h.Planes = ReadU16(data, offset + 8, what);
        h.BitCount = ReadU16(data, offset + 10, what);
        layout.TableEntryBytes = 3;
        layout.TableEntries = h.BitCount <= 8 ? uint64_t{1} << h.BitCount : 0;
    } else if (size >= BitmapHeaderSize) {
        h = ReadBitmapHeader(data, offset, what);
        layout.TableEntries = DibColorTableEntries(h);
    } else {
        throw ResourceError(std::string(what) + " has an invalid bitmap header");
    }
    // The sums are in 64 bits, so a huge Size or ClrUsed fails the check below and does not wrap.
    // A 12-byte core header at offset 0 with 4 bits per pixel puts the table at 12 and the pixels
    // at 12 + 16 * 3 = 60.
    const uint64_t table = uint64_t{offset} + h.Size + DibMaskBytes(h);
    const uint64_t bits = table + layout.TableEntryBytes * layout.TableEntries;
    RequireBytes(data, bits, 0, what);
    // The masks start at this place both after a basic header and inside a longer one. The offset
    // has meaning only with BI_BITFIELDS.
    layout.MasksOffset = offset + BitmapHeaderSize;
    layout.TableOffset = static_cast<size_t>(table);
    layout.BitsOffset = static_cast<size_t>(bits);
    return layout;
}

// The pixels are read from bitsOffset and not from layout.BitsOffset, so the caller chooses the
// place, which may be the layout's own.
PixelImage DecodeDib(ByteSpan data, const DibLayout& layout, size_t bitsOffset, const char* what)
{
    const BitmapInfoHeader& h = layout.Header;
    const Palette colors = h.BitCount <= 8
        ? ReadColorTable(data, layout.TableOffset, layout.TableEntries, what, layout.TableEntryBytes)
        : Palette{};
    // Widened before the sign changes, because the lowest 32-bit height has no positive
    // counterpart in 32 bits.
    const int64_t rows = h.Height < 0 ? -int64_t{h.Height} : h.Height;
    if (h.Compression == BI_RLE8 || h.Compression == BI_RLE4)
        return DecodeRle(data, h, colors, bitsOffset, rows, what);
    return DecodeDibRows(data, h, colors, layout.MasksOffset, bitsOffset, rows, what);
}

// Compares squared distances in red, green and blue and ignores alpha. The largest, 3 * 255 * 255
// = 195,075, fits an int. Of equally near colours the first wins, and an empty palette gives 0.
size_t NearestPaletteIndex(const Palette& colors, uint32_t argb)
{
    const int r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    size_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < colors.size(); ++i) {
        const int dr = r - colors[i].Red, dg = g - colors[i].Green, db = b - colors[i].Blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Gives the pixel rows only; header and colour table are up to the caller, and the header's height
// must be positive to match the bottom-up order.
Bytes EncodeDibRows(const PixelImage& image, int bitsPerPixel, const Palette& colors)
{
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        throw ResourceError("Bitmaps of " + std::to_string(bitsPerPixel) + " bits per pixel cannot be written");
    if (bitsPerPixel <= 8 && colors.empty())
        throw ResourceError("A bitmap of " + std::to_string(bitsPerPixel) + " bits per pixel needs a palette");
    const auto rowBytes = static_cast<size_t>(DibRowBytes(image.Width, bitsPerPixel, 32));
    // The zero fill matters: row padding is never written, and pixels of 1 and 4 bits are joined
    // into their bytes with OR.
    Bytes rows(rowBytes * static_cast<size_t>(image.Height), 0);
    for (int y = 0; y < image.Height; ++y) {
        uint8_t* row = rows.data() + rowBytes * static_cast<size_t>(image.Height - 1 - y);
        for (int x = 0; x < image.Width; ++x) {
            const uint32_t p = image.At(x, y);
            switch (bitsPerPixel) {
            case 1: row[x / 8] |= static_cast<uint8_t>((NearestPaletteIndex(colors, p) & 1u) << (7 - x % 8)); break;
            case 4: row[x / 2] |= static_cast<uint8_t>((NearestPaletteIndex(colors, p) & 0xFu) << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = static_cast<uint8_t>(NearestPaletteIndex(colors, p)); break;
            case 24: row[3 * x] = p & 0xFF; row[3 * x + 1] = p >> 8 & 0xFF; row[3 * x + 2] = p >> 16 & 0xFF; break;
            // 32 bits keep the whole pixel, alpha included, which the 24-bit case drops.
            default: PutU32(row + 4 * x, p); break;
            }
        }
    }
    return rows;
}

}
