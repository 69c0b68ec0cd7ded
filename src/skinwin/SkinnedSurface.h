#pragma once
// TSkinnedSurface: what a skinned window and a skinned frame share over their native surface:
// a skin graphic composed to the surface's size, and the shape the surface is cut to.
// TWyvForm and TWyvFrame choose how the skin fills the surface and how round the corners are.
#include <cstdint>
#include <memory>

#include "skinwin/KUtilities.h"
#include "skinwin/SkinCompose.h"

namespace fab {

template<class Surface>
class TSkinnedSurface : public Surface {
public:
    ~TSkinnedSurface() override;

    std::unique_ptr<KGraphic> Graphic;

    // 0 rectangle, 1 ellipse, 2 rounded rectangle, 3 no region, 4 the pixels whose alpha
    // exceeds AlphaThreshold.
    uint8_t Shape() const { return m_shape; }
    int32_t AlphaThreshold() const { return m_alphaThreshold; }
    void SetShape(uint8_t value);
    void SetAlphaThreshold(int32_t value);

    virtual void RebuildBitmap();
    virtual void ApplyShape();

protected:
    // corner is the size of the rounded corners' ellipse of shape 2.
    explicit TSkinnedSurface(int32_t corner);

    void Resize() override;
    // Recomposes and reshapes the skin for the surface's new size.
    void ResizeSkin();
    void GraphicChanged();
    // How a skin that is not nine-sliced fills the surface under the current shape.
    virtual TSkinLayout SkinLayout() const = 0;

private:
    // Scales, recomposes and reshapes the skin after the graphic or the shape changed.
    void Recompose();

    const int32_t m_corner;
    uint8_t m_shape = 0;
    int32_t m_alphaThreshold = 0;
};

}
