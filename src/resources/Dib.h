#pragma once
// Device-independent bitmaps as resources store them: a bitmap header (the 12-byte core
// form, or 40 bytes and longer), the colour table and the pixel rows, plain or run-length
// encoded, read and written with our own pixel code.
#include "resources/PixelImage.h"
#include "resources/ResourceBytes.h"

#include <cstdint>
#include <vector>

namespace fab {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr size_t BitmapHeaderSize = 40;
constexpr size_t CoreHeaderSize = 12;

struct BitmapInfoHeader {
    uint32_t Size = 40;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t Planes = 1;
    uint16_t BitCount = 0;
    uint32_t Compression = BI_RGB;
    uint32_t SizeImage = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    uint32_t ClrUsed = 0;
    uint32_t ClrImportant = 0;
};

// One logical palette entry, in the order a palette holds it.
struct PaletteEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Flags = 0;
    bool operator==(const PaletteEntry&) const = default;
};
// A palette; an empty one stands for "no palette".
using Palette = std::vector<PaletteEntry>;

// Reads the 40-byte header at `offset`; shorter data raises ResourceError naming `what`.
BitmapInfoHeader ReadBitmapHeader(ByteSpan data, size_t offset, const char* what);
void WriteBitmapHeader(uint8_t* at, const BitmapInfoHeader& header);
void WriteBitmapHeader(MemoryStream& stream, const BitmapInfoHeader& header);

// Bytes of one row: the bits rounded up to a multiple of Alignment bits, as bytes.
int64_t DibRowBytes(int64_t Pixels, int BitsPerPixel, int Alignment);
// Entries of the colour table behind a header: colours used, else 2^bits up to 8 bits, else 0.
uint64_t DibColorTableEntries(const BitmapInfoHeader& header);
// Bytes of bit-field masks between a header and its colour table: a 40-byte header keeps
// them after it, longer ones hold them inside.
uint64_t DibMaskBytes(const BitmapInfoHeader& header);
// The colour table behind a header at `offset` as a palette (blue, green, red in the data),
// entries of 4 bytes, or of 3 behind a core header.
Palette ReadColorTable(ByteSpan data, size_t offset, uint64_t entries, const char* what, size_t entryBytes = 4);

// Where the parts of a device-independent bitmap lie. A core header is read into the fields
// of the longer header it stands for.
struct DibLayout {
    BitmapInfoHeader Header;
    size_t MasksOffset = 0;
    size_t TableOffset = 0;
    uint64_t TableEntries = 0;
    size_t TableEntryBytes = 4;
    // Right after the colour table.
    size_t BitsOffset = 0;
};
// Reads the header at `offset`; a size other than 12 or at least 40 raises ResourceError, as
// does a colour table that does not end inside the data.
DibLayout ReadDibLayout(ByteSpan data, size_t offset, const char* what);
// Decodes the pixel rows at `bitsOffset`, plain or run-length encoded; the colour table
// must lie inside the data.
PixelImage DecodeDib(ByteSpan data, const DibLayout& layout, size_t bitsOffset, const char* what);

// Decodes `rows` pixel rows of `header`'s layout starting at `bitsOffset`; `masksOffset`
// points at the three bit-field masks when the compression is BI_BITFIELDS. Rows are
// bottom-up for positive heights and top-down for negative ones. Pixels come out opaque.
// Formats other than 1, 4, 8, 16, 24 and 32 bits uncompressed (or with bit fields for 16
// and 32) raise ResourceError, as do rows that do not fit in the data.
PixelImage DecodeDibRows(ByteSpan data, const BitmapInfoHeader& header, const Palette& colors,
                         size_t masksOffset, size_t bitsOffset, int64_t rows, const char* what);

// Encodes an image as bottom-up rows of 1, 4, 8, 24 or 32 bits; up to 8 bits each pixel takes
// the nearest palette entry.
Bytes EncodeDibRows(const PixelImage& image, int bitsPerPixel, const Palette& colors);

// The index of the palette entry nearest to an 0xAARRGGBB colour (alpha ignored).
size_t NearestPaletteIndex(const Palette& colors, uint32_t argb);

}
