#pragma once
// Colours as skin descriptions give them: a TColor is 0x00BBGGRR, or a system-colour constant
// (0x80000000 plus the colour's index) that stands for the desktop's current colour.
#include <cstdint>

#include "skinwin/Bitmap32.h"

namespace fab {

using TColor = int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

// The colour as 0x00BBGGRR with a system colour resolved to its current value.
uint32_t ColorToRGB(TColor color);
// The colour as an opaque 0xFFRRGGBB pixel.
TColor32 Color32(TColor color);

}
