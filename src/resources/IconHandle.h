#pragma once
// Our stand-in for the system's icon and cursor handles: an image decoded from the data of
// one icon or cursor resource, and the drawing of it with its AND and XOR masks.
#include "resources/Dib.h"
#include "resources/PixelImage.h"
#include "resources/ResourceBytes.h"

#include <memory>

namespace fab {

// The system metrics of icons and cursors.
constexpr int SystemIconWidth = 32;
constexpr int SystemIconHeight = 32;
constexpr int SystemCursorWidth = 32;
constexpr int SystemCursorHeight = 32;

struct TIconHandle {
    bool IsIcon = true;
    int HotSpotX = 0;
    int HotSpotY = 0;
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    // A monochrome image (one bit, black and white) has no colour bitmap: its XOR mask says
    // which pixels invert the target.
    bool Monochrome = false;
    // A 32-bit image whose alpha bytes are not all zero is blended by its alpha, and its
    // masks are not used, as the system draws such images.
    bool HasAlpha = false;
    PixelImage Colour;
    // One byte a pixel, rows top-down: 1 keeps the target pixel.
    std::vector<uint8_t> AndMask;
    // Monochrome images only; one byte a pixel: 1 inverts the target pixel.
    std::vector<uint8_t> XorMask;
};

// A handle: shared between the pictures that hold it; empty stands for "no handle".
using HIcon = std::shared_ptr<const TIconHandle>;

// Decodes the data of one image: for a cursor two hot-spot words first, then a bitmap header
// with twice the image height, the colour table, the colour rows and the mask rows. Returns an
// empty handle for data that is not such an image, as the system call returns 0.
HIcon CreateIconFromResource(ByteSpan data, bool icon);

// The mask and colour bitmaps of a handle. A monochrome handle has no colour bitmap and a
// mask of twice the height: the AND mask above the XOR mask. Mask pixels are black for 0
// bits and white for 1 bits. False for an empty handle.
struct TIconInfo {
    bool IsIcon = true;
    int HotSpotX = 0;
    int HotSpotY = 0;
    PixelImage Mask;
    PixelImage Colour;
    bool HasColour = false;
};
bool GetIconInfo(const HIcon& icon, TIconInfo& info);

// A non-premultiplied 0xAARRGGBB pixel drawn over another by its alpha.
uint32_t BlendOver(uint32_t source, uint32_t target);

// Draws a handle at its own size with the target's pixel at (x, y) as its top left: the AND
// mask clears, then the colour (or the monochrome XOR mask) inverts; an image with alpha blends.
void DrawIcon(PixelImage& target, int x, int y, const HIcon& icon);

}
