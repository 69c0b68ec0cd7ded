#include "skinwin/UWyvFrame.h"

#include "skinwin/SkinCompose.h"

namespace fab {

namespace {
constexpr int32_t FrameCorner = 4;
}

TWyvFrame::TWyvFrame()
    : Graphic(std::make_unique<KGraphic>())
{
    Graphic->OnChange = [this] { GraphicChanged(); };
}

TWyvFrame::~TWyvFrame()
{
    Graphic->OnChange = nullptr;
    Graphic.reset();
}

void TWyvFrame::SetShape(uint8_t value)
{
    m_shape = value;
    SetScaleMode(Graphic->NineSlice() ? TScaleMode::smNormal : TScaleMode::smStretch);
    RebuildBitmap();
    ApplyShape();
}

void TWyvFrame::SetAlphaThreshold(int32_t value)
{
    if (value == m_alphaThreshold)
        return;
    m_alphaThreshold = value;
    if (m_shape == 3 || m_shape == 4)
        ApplyShape();
}

void TWyvFrame::GraphicChanged()
{
    if (Bitmap.Empty())
        Bitmap.Assign(Graphic->GetBitmap());
    SetScaleMode(Graphic->NineSlice() ? TScaleMode::smNormal : TScaleMode::smStretch);
    RebuildBitmap();
    ApplyShape();
}

void TWyvFrame::RebuildBitmap()
{
    // A frame always fills its whole size, whatever its shape.
    RebuildSkinBitmap(Bitmap, *Graphic, Width(), Height(), TSkinLayout::Stretched);
}

void TWyvFrame::ApplyShape()
{
    const auto region = ShapeRegion(m_shape, Width(), Height(), Bitmap, m_alphaThreshold, FrameCorner);
    SetWindowRegion(region ? region->get() : nullptr);
}

void TWyvFrame::Resize()
{
    TZFrame::Resize();
    const bool hasFile = !Graphic->FileName().empty();
    if (hasFile)
        RebuildBitmap();
    if (hasFile || m_shape != 4)
        ApplyShape();
}

}
