#include "skinwin/UWyvForm.h"

#include "skinwin/SkinCompose.h"

namespace fab {

namespace {
constexpr int32_t FormCorner = 10;
}

TWyvForm::TWyvForm()
    : Graphic(std::make_unique<KGraphic>())
{
    Graphic->OnChange = [this] { GraphicChanged(); };
    gtk_window_set_title(Window(), "WyvForm");
    SetBounds(627, 318, Width(), Height());
}

TWyvForm::~TWyvForm()
{
    Graphic->OnChange = nullptr;
    Graphic.reset();
}

void TWyvForm::SetShape(uint8_t value)
{
    m_shape = value;
    SetScaleMode(Graphic->NineSlice() ? TScaleMode::smNormal : TScaleMode::smStretch);
    RebuildBitmap();
    ApplyShape();
}

void TWyvForm::SetAlphaThreshold(int32_t value)
{
    if (value == m_alphaThreshold)
        return;
    m_alphaThreshold = value;
    if (m_shape == 3 || m_shape == 4)
        ApplyShape();
}

void TWyvForm::GraphicChanged()
{
    if (Bitmap.Empty())
        Bitmap.Assign(Graphic->GetBitmap());
    SetScaleMode(Graphic->NineSlice() ? TScaleMode::smNormal : TScaleMode::smStretch);
    RebuildBitmap();
    ApplyShape();
}

void TWyvForm::RebuildBitmap()
{
    const TSkinLayout layout = m_shape < 4 ? TSkinLayout::Natural : m_shape == 4 ? TSkinLayout::Stretched : TSkinLayout::Nothing;
    RebuildSkinBitmap(Bitmap, *Graphic, Width(), Height(), layout);
}

void TWyvForm::ApplyShape()
{
    const auto region = ShapeRegion(m_shape, Width(), Height(), Bitmap, m_alphaThreshold, FormCorner);
    SetWindowRegion(region ? region->get() : nullptr);
}

void TWyvForm::Resize()
{
    TZForm::Resize();
    if (HoleControl) {
        GtkAllocation a;
        gtk_widget_get_allocation(HoleControl, &a);
        HoleRect = { a.x, a.y, a.x + a.width, a.y + a.height };
    }
    const bool hasFile = !Graphic->FileName().empty();
    if (hasFile)
        RebuildBitmap();
    if (hasFile || m_shape != 4)
        ApplyShape();
}

}
