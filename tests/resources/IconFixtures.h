#pragma once
// Builders of icon, cursor and bitmap resource data with known pixels, written the way the
// file formats lay them out (bottom-up rows, rows padded to 32 bits).
#include "resources/Dib.h"
#include "resources/ResourceBytes.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fab::test {

// Every test of the folder runs with the resource classes initialised, as the program does.
class ResourcesTest : public ::testing::Test {
protected:
    ResourcesGuard guard;
};

// One image: `indices` holds a palette index (or a 24-bit colour) per pixel, top-down;
// `andMask` one 0/1 per pixel, top-down (1 keeps the target).
struct IconSpec {
    int Width = 2;
    int Height = 2;
    int Bits = 4;
    Palette Colors;
    std::vector<uint32_t> Indices;
    std::vector<uint8_t> AndMask;
};

inline void AppendRows(Bytes& out, int width, int height, int bits, const std::vector<uint32_t>& values)
{
    const auto rowBytes = static_cast<size_t>(DibRowBytes(width, bits, 32));
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = values[static_cast<size_t>(y * width + x)];
            if (bits == 1)
                row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
            else if (bits == 4)
                row[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4));
            else if (bits == 8)
                row[x] = static_cast<uint8_t>(v);
            else
                for (int i = 0; i < bits / 8; ++i)
                    row[static_cast<size_t>(x * bits / 8 + i)] = static_cast<uint8_t>(v >> (8 * i));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

inline Bytes MakeIconData(const IconSpec& s)
{
    Bytes out(BitmapHeaderSize);
    BitmapInfoHeader h;
    h.Width = s.Width;
    h.Height = 2 * s.Height;
    h.BitCount = static_cast<uint16_t>(s.Bits);
    WriteBitmapHeader(out.data(), h);
    for (const PaletteEntry& e : s.Colors)
        out.insert(out.end(), {e.Blue, e.Green, e.Red, 0});
    AppendRows(out, s.Width, s.Height, s.Bits, s.Indices);
    std::vector<uint32_t> mask(s.AndMask.begin(), s.AndMask.end());
    AppendRows(out, s.Width, s.Height, 1, mask);
    return out;
}

inline Bytes WithHotSpot(uint16_t x, uint16_t y, const Bytes& image)
{
    Bytes out = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y), static_cast<uint8_t>(y >> 8)};
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

inline Palette BlackWhite() { return {{0, 0, 0, 0}, {255, 255, 255, 0}}; }

inline uint16_t U16At(const Bytes& b, size_t at) { return ReadU16(b, at, "test data"); }
inline uint32_t U32At(const Bytes& b, size_t at) { return ReadU32(b, at, "test data"); }

// Runs `action` and returns the text of the exception it raised; empty when none.
template <class F>
std::string ErrorText(F&& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}
