#pragma once
// TWyvForm: a top-level window that shows a skin image composed to its size and is cut to
// its shape by a window region.
#include "skinwin/SkinnedSurface.h"
#include "skinwin/UZForm.h"

namespace fab {

extern template class TSkinnedSurface<TZForm>;

class TWyvForm : public TSkinnedSurface<TZForm> {
public:
    TWyvForm();

    // Its bounds become the surface's HoleRect on each resize; not owned.
    GtkWidget* HoleControl = nullptr;

protected:
    void Resize() override;
    TSkinLayout SkinLayout() const override;
};

}
