/*
 * Turns the raw data of one icon or cursor into a shared, read-only image, then draws it or hands
 * out its bitmaps. DecodeImage walks the data in stored order (hot spot, header, colour table,
 * colour rows, mask rows), and each offset builds on the one before it. The result is blended by
 * alpha, monochrome with two masks, or coloured with an AND mask, and the flags set while decoding
 * steer the later calls. Malformed data raises ResourceError inside and leaves as an empty handle.
 */
#include "resources/IconHandle.h"

namespace fab {

namespace {

constexpr uint32_t Rgb = 0x00FFFFFFu;
constexpr uint32_t Opaque = 0xFF000000u;

// The order matters: with black first, a set bit means white, which is what an XOR mask needs to
// invert. A table with white first is decoded as an ordinary colour image.
bool IsBlackAndWhite(const BitmapInfoHeader& h, const Palette& colors)
{
    return h.BitCount == 1 && colors.size() >= 2 && colors[0] == PaletteEntry{0, 0, 0, 0}
        && colors[1] == PaletteEntry{255, 255, 255, 0};
}

// The mask rows: one bit a pixel, bottom-up, as one byte a pixel top-down.
std::vector<uint8_t> ReadMaskRows(ByteSpan data, size_t offset, int width, int height)
{
    const auto rowBytes = static_cast<size_t>(DibRowBytes(width, 1, 32));
    std::vector<uint8_t> mask(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data.data() + offset + rowBytes * static_cast<size_t>(height - 1 - y);
        // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5. No
        // bounds are checked here, so the caller vouches for the rows.
        for (int x = 0; x < width; ++x)
            mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = row[x / 8] >> (7 - x % 8) & 1u;
    }
    return mask;
}

// Gives the colour pixels the alpha bytes of 32-bit rows (bottom-up) when any is non-zero.
bool TakeAlpha(ByteSpan data, size_t bitsOffset, PixelImage& colour)
{
    const auto rowBytes = static_cast<size_t>(DibRowBytes(colour.Width, 32, 32));
    auto alphaAt = [&](int x, int y) {
        return data[bitsOffset + rowBytes * static_cast<size_t>(colour.Height - 1 - y) + 4 * static_cast<size_t>(x) + 3];
    };
    bool any = false;
    for (int y = 0; y < colour.Height && !any; ++y)
        for (int x = 0; x < colour.Width && !any; ++x)
            any = alphaAt(x, y) != 0;
    if (!any)
        return false;
    for (int y = 0; y < colour.Height; ++y)
        for (int x = 0; x < colour.Width; ++x)
            colour.At(x, y) = (colour.At(x, y) & Rgb) | uint32_t{alphaAt(x, y)} << 24;
    return true;
}

TIconHandle DecodeImage(ByteSpan data, bool icon)
{
    const char* what = icon ? "Icon data" : "Cursor data";
    TIconHandle handle;
    handle.IsIcon = icon;
    size_t offset = 0;
    if (!icon) {
        handle.HotSpotX = ReadU16(data, 0, what);
        handle.HotSpotY = ReadU16(data, 2, what);
        offset = 4;
    }
    const BitmapInfoHeader h = ReadBitmapHeader(data, offset, what);
    // The stored height counts the colour and mask rows together, so 64 means a 32-pixel image and
    // 1 would leave none.
    if (h.Size < BitmapHeaderSize || h.Width <= 0 || h.Height <= 1 || h.Planes != 1)
        throw ResourceError(std::string(what) + " has an invalid bitmap header");
    handle.Width = h.Width;
    handle.Height = h.Height / 2;
    handle.BitCount = h.BitCount;
    const size_t masksOffset = offset + BitmapHeaderSize;
    const size_t tableOffset = offset + h.Size + static_cast<size_t>(DibMaskBytes(h));
    // Above 8 bits the pixels need no table, but one announced by ClrUsed still lies before them
    // and has to be stepped over.
    const Palette colors = ReadColorTable(data, tableOffset, h.BitCount <= 8 ? DibColorTableEntries(h) : h.ClrUsed, what);
    const size_t bitsOffset = tableOffset + 4 * colors.size();
    // The row decoder gets a copy with the halved height, or it would take the mask rows for
    // colour rows.
    BitmapInfoHeader colourHeader = h;
    colourHeader.Height = handle.Height;
    handle.Colour = DecodeDibRows(data, colourHeader, colors, masksOffset, bitsOffset, handle.Height, what);
    if (h.BitCount == 32 && h.Compression == BI_RGB)
        handle.HasAlpha = TakeAlpha(data, bitsOffset, handle.Colour);
    const size_t maskOffset = bitsOffset + static_cast<size_t>(DibRowBytes(h.Width, h.BitCount, 32)) * static_cast<size_t>(handle.Height);
    // The colour rows end where the mask begins, so this check covers both ReadMaskRows calls
    // below.
    RequireBytes(data, maskOffset, static_cast<uint64_t>(DibRowBytes(h.Width, 1, 32)) * static_cast<uint64_t>(handle.Height), what);
    handle.AndMask = ReadMaskRows(data, maskOffset, handle.Width, handle.Height);
    // The one-bit colour rows are read again as the XOR mask, and the decoded colours are dropped.
    if (IsBlackAndWhite(h, colors)) {
        handle.Monochrome = true;
        handle.XorMask = ReadMaskRows(data, bitsOffset, handle.Width, handle.Height);
        handle.Colour = {};
    }
    return handle;
}

PixelImage MaskImage(const std::vector<uint8_t>& bits, int width, int height)
{
    PixelImage image(width, height);
    for (size_t i = 0; i < image.Pixels.size(); ++i)
        image.Pixels[i] = bits[i] ? 0xFFFFFFFFu : Opaque;
    return image;
}

}

uint32_t BlendOver(uint32_t source, uint32_t target)
{
    // Adding 127 rounds the division by 255. Alpha 0 returns the target channel and 255 the source
    // channel; alpha 128 with 255 over 0 gives (32640 + 127) / 255 = 128.
    const uint32_t alpha = source >> 24;
    auto mix = [alpha](uint32_t s, uint32_t t) { return (s * alpha + t * (255 - alpha) + 127) / 255; };
    uint32_t out = mix(0xFF, target >> 24) << 24;
    for (int shift : {16, 8, 0})
        out |= mix(source >> shift & 0xFF, target >> shift & 0xFF) << shift;
    return out;
}

// Only ResourceError becomes an empty handle; other exceptions, such as a failed allocation, reach
// the caller.
HIcon CreateIconFromResource(ByteSpan data, bool icon)
{
    try {
        return std::make_shared<const TIconHandle>(DecodeImage(data, icon));
    } catch (const ResourceError&) {
        return {};
    }
}

bool GetIconInfo(const HIcon& icon, TIconInfo& info)
{
    if (!icon)
        return false;
    info = TIconInfo{};
    info.IsIcon = icon->IsIcon;
    info.HotSpotX = icon->HotSpotX;
    info.HotSpotY = icon->HotSpotY;
    if (icon->Monochrome) {
        // Both masks are stored top-down, so appending the XOR bytes puts them below the AND half
        // of one image.
        std::vector<uint8_t> both = icon->AndMask;
        both.insert(both.end(), icon->XorMask.begin(), icon->XorMask.end());
        info.Mask = MaskImage(both, icon->Width, 2 * icon->Height);
        return true;
    }
    info.Mask = MaskImage(icon->AndMask, icon->Width, icon->Height);
    info.Colour = icon->Colour;
    info.HasColour = true;
    return true;
}

void DrawIcon(PixelImage& target, int x, int y, const HIcon& icon)
{
    if (!icon)
        return;
    for (int sy = 0; sy < icon->Height; ++sy) {
        for (int sx = 0; sx < icon->Width; ++sx) {
            if (!target.Contains(x + sx, y + sy))
                continue;
            const size_t i = static_cast<size_t>(sy) * static_cast<size_t>(icon->Width) + static_cast<size_t>(sx);
            uint32_t& pixel = target.At(x + sx, y + sy);
            if (icon->HasAlpha) {
                pixel = BlendOver(icon->Colour.Pixels[i], pixel);
                continue;
            }
            // With the AND bit clear the pixel becomes the opaque colour. With it set the colour
            // is XORed in: black keeps the target, white inverts it, and the target's alpha byte
            // stays as it was.
            const uint32_t xorRgb = icon->Monochrome ? (icon->XorMask[i] ? Rgb : 0) : icon->Colour.Pixels[i] & Rgb;
            if (icon->AndMask[i])
                pixel ^= xorRgb;
            else
                pixel = Opaque | xorRgb;
        }
    }
}

}
