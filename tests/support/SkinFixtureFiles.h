#pragma once
// Skin pictures and wave sounds written by the tests themselves: 24-bit BMP files whose
// pixels come from a function, and short silent waves.
#include <cstdint>
#include <string>

namespace fab::test {

inline void PutLE(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A width x height 24-bit BMP; colourAt(x, y) gives 0xRRGGBB, y counted from the top.
template<typename F>
std::string SkinBmp(int width, int height, F colourAt)
{
    const int stride = (width * 3 + 3) & ~3;
    std::string out = "BM";
    PutLE(out, 54 + static_cast<uint32_t>(stride * height), 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<uint32_t>(width), 4);
    PutLE(out, static_cast<uint32_t>(height), 4);
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    for (int i = 0; i < 6; ++i)
        PutLE(out, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x)
            PutLE(row, colourAt(x, y), 3);
        row.resize(static_cast<size_t>(stride), '\0');
        out += row;
    }
    return out;
}

inline std::string SolidBmp(int width, int height, uint32_t colour)
{
    return SkinBmp(width, height, [=](int, int) { return colour; });
}

// A mono 16-bit wave of silence lasting the given milliseconds.
inline std::string SilentWave(int milliseconds)
{
    constexpr uint32_t Rate = 8000;
    const uint32_t bytes = Rate * 2 * static_cast<uint32_t>(milliseconds) / 1000;
    std::string out = "RIFF";
    PutLE(out, 36 + bytes, 4);
    out += "WAVEfmt ";
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);
    PutLE(out, 1, 2);
    PutLE(out, Rate, 4);
    PutLE(out, Rate * 2, 4);
    PutLE(out, 2, 2);
    PutLE(out, 16, 2);
    out += "data";
    PutLE(out, bytes, 4);
    out.append(bytes, '\0');
    return out;
}

}
