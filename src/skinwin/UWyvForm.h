#pragma once
// TWyvForm: a top-level window that shows a skin image composed to its size and is cut to
// its shape by a window region.
#include <memory>

#include "skinwin/KUtilities.h"
#include "skinwin/UZForm.h"

namespace fab {

class TWyvForm : public TZForm {
public:
    TWyvForm();
    ~TWyvForm() override;

    std::unique_ptr<KGraphic> Graphic;
    // Its bounds become the surface's HoleRect on each resize; not owned.
    GtkWidget* HoleControl = nullptr;

    // 0 rectangle, 1 ellipse, 2 rounded rectangle, 3 no region, 4 the pixels whose alpha
    // exceeds AlphaThreshold.
    uint8_t Shape() const { return m_shape; }
    int32_t AlphaThreshold() const { return m_alphaThreshold; }
    void SetShape(uint8_t value);
    void SetAlphaThreshold(int32_t value);

    virtual void RebuildBitmap();
    virtual void ApplyShape();

protected:
    void Resize() override;
    void GraphicChanged();

private:
    uint8_t m_shape = 0;
    int32_t m_alphaThreshold = 0;
};

}
