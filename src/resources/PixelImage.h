/*
 * Holds pixels row by row in one vector, so that its length equals Width times Height after
 * construction.
 */
#pragma once
// A plain 32-bit image: non-premultiplied 0xAARRGGBB pixels, rows top-down.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fab {

struct PixelImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    PixelImage() = default;
    // If either side is zero or negative, both become 0. Pixels is declared last and so uses the
    // corrected sides.
    PixelImage(int width, int height, uint32_t fill = 0)
        : Width(width > 0 && height > 0 ? width : 0), Height(width > 0 && height > 0 ? height : 0),
          Pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height), fill) {}

    // Unchecked; test uncertain coordinates with Contains first.
    uint32_t& At(int x, int y) { return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)]; }
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
    bool operator==(const PixelImage&) const = default;
};

}
