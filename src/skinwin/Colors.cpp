#include "skinwin/Colors.h"

#include <array>

namespace fab {

namespace {

// The desktop's usual system colours, as 0xRRGGBB, by index. There is no system palette to
// ask on X11, so these stand for the system's colours everywhere a skin names one.
constexpr std::array<uint32_t, 31> SystemColors = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

uint32_t SwapRB(uint32_t c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}

uint32_t ColorToRGB(TColor color)
{
    const auto value = static_cast<uint32_t>(color);
    if (value & 0x80000000u) {
        const uint32_t index = value & 0xFF;
        return index < SystemColors.size() ? SwapRB(SystemColors[index]) : 0;
    }
    return value & 0x00FFFFFFu;
}

TColor32 Color32(TColor color)
{
    return 0xFF000000u | SwapRB(ColorToRGB(color));
}

}
