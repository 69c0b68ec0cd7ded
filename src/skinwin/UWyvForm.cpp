#include "skinwin/UWyvForm.h"

namespace fab {

namespace {
constexpr int32_t FormCorner = 10;
}

TWyvForm::TWyvForm()
    : TSkinnedSurface(FormCorner)
{
    gtk_window_set_title(Window(), "WyvForm");
    SetBounds(627, 318, Width(), Height());
}

TSkinLayout TWyvForm::SkinLayout() const
{
    const uint8_t shape = Shape();
    return shape < 4 ? TSkinLayout::Natural : shape == 4 ? TSkinLayout::Stretched : TSkinLayout::Nothing;
}

void TWyvForm::Resize()
{
    // The hole follows its control before the skin is recomposed for the new size.
    TZForm::Resize();
    if (HoleControl) {
        GtkAllocation a;
        gtk_widget_get_allocation(HoleControl, &a);
        HoleRect = { a.x, a.y, a.x + a.width, a.y + a.height };
    }
    ResizeSkin();
}

}
