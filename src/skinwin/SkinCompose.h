#pragma once
// Composing a skin image to a window's size, and the regions of the window shapes, for the
// skinned surface of windows and frames.
#include <cstdint>
#include <optional>

#include "platform/GObjectPtr.h"
#include "skinwin/Bitmap32.h"

namespace fab {

class KGraphic;

// How a skin image that is not nine-sliced fills the surface image.
enum class TSkinLayout { Natural, Stretched, Nothing };

// The nine cells of the image drawn into a width x height image; the corners keep their size.
void ComposeNineSlice(TBitmap32& target, const TBitmap32& image, const TRect& stretch, int32_t width, int32_t height);
// The whole image drawn stretched over width x height.
void ComposeStretched(TBitmap32& target, const TBitmap32& image, int32_t width, int32_t height);

// Composes the surface image from the skin image as one change of the target.
void RebuildSkinBitmap(TBitmap32& target, KGraphic& graphic, int32_t width, int32_t height, TSkinLayout layout);

// The region of a window shape; nullopt for shape 3, which is no region at all.
// corner is the size of the rounded corners' ellipse of shape 2.
std::optional<CairoRegionPtr> ShapeRegion(uint8_t shape, int32_t width, int32_t height, const TBitmap32& bitmap,
                                          int32_t threshold, int32_t corner);
CairoRegionPtr EllipseRegion(int32_t width, int32_t height);
CairoRegionPtr RoundRectRegion(int32_t width, int32_t height, int32_t corner);

}
