/*
 * Keeps a skin graphic, the bitmap composed from it and the window region in step for both windows
 * and frames. A changed graphic or shape sets the scale mode, rebuilds the bitmap and then applies
 * the shape; a resize does the last two. That order matters, since shape 4 reads its region from
 * the rebuilt bitmap.
 */
#include "skinwin/SkinnedSurface.h"

#include "skinwin/UZForm.h"
#include "skinwin/UZFrame.h"

namespace fab {

template<class Surface>
TSkinnedSurface<Surface>::TSkinnedSurface(int32_t corner)
    : Graphic(std::make_unique<KGraphic>())
    , m_corner(corner)
{
    Graphic->OnChange = [this] { GraphicChanged(); };
}

template<class Surface>
TSkinnedSurface<Surface>::~TSkinnedSurface()
{
    // The callback captures this, so it is cleared before the graphic goes.
    Graphic->OnChange = nullptr;
    Graphic.reset();
}

template<class Surface>
void TSkinnedSurface<Surface>::SetShape(uint8_t value)
{
    m_shape = value;
    Recompose();
}

template<class Surface>
void TSkinnedSurface<Surface>::SetAlphaThreshold(int32_t value)
{
    if (value == m_alphaThreshold)
        return;
    m_alphaThreshold = value;
    if (m_shape == 3 || m_shape == 4)
        ApplyShape();
}

template<class Surface>
void TSkinnedSurface<Surface>::GraphicChanged()
{
    // A graphic without a file name is not composed by RebuildBitmap, so an empty bitmap takes its
    // image here.
    if (this->Bitmap.Empty())
        this->Bitmap.Assign(Graphic->GetBitmap());
    Recompose();
}

template<class Surface>
void TSkinnedSurface<Surface>::Recompose()
{
    this->SetScaleMode(Graphic->NineSlice() ? TScaleMode::smNormal : TScaleMode::smStretch);
    RebuildBitmap();
    ApplyShape();
}

template<class Surface>
void TSkinnedSurface<Surface>::RebuildBitmap()
{
    RebuildSkinBitmap(this->Bitmap, *Graphic, this->Width(), this->Height(), SkinLayout());
}

template<class Surface>
void TSkinnedSurface<Surface>::ApplyShape()
{
    const auto region = ShapeRegion(m_shape, this->Width(), this->Height(), this->Bitmap, m_alphaThreshold, m_corner);
    // The region is still owned here, so SetWindowRegion must copy whatever it keeps.
    this->SetWindowRegion(region ? region->get() : nullptr);
}

template<class Surface>
void TSkinnedSurface<Surface>::Resize()
{
    Surface::Resize();
    ResizeSkin();
}

template<class Surface>
void TSkinnedSurface<Surface>::ResizeSkin()
{
    const bool hasFile = !Graphic->FileName().empty();
    if (hasFile)
        RebuildBitmap();
    // Without a file, a region read from a bitmap's alpha follows its pixels and not the surface's
    // size.
    if (hasFile || m_shape != 4)
        ApplyShape();
}

// The member definitions live here, so a further surface type needs its own instantiation.
template class TSkinnedSurface<TZForm>;
template class TSkinnedSurface<TZFrame>;

}
