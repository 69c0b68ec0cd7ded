#include "skinwin/UWyvFrame.h"

namespace fab {

namespace {
constexpr int32_t FrameCorner = 4;
}

TWyvFrame::TWyvFrame()
    : TSkinnedSurface(FrameCorner)
{
}

TSkinLayout TWyvFrame::SkinLayout() const
{
    // A frame always fills its whole size, whatever its shape.
    return TSkinLayout::Stretched;
}

}
