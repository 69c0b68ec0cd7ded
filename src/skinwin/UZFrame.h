#pragma once
// TZFrame: the drawing surface as a child widget with a window of its own, so that it can
// be shaped, raised and hit-tested on its parent form.
#include "skinwin/NativeSurface.h"

namespace fab {

class TZFrame : public TNativeSurface {
public:
    TZFrame();

    // Puts the frame on a container (a form's Client(), or any GtkFixed or GtkLayout) at its
    // left and top.
    void SetParent(GtkWidget* container);
    // The container the frame was put on.
    GtkWidget* Parent() const;

    // Sets the frame's region; null removes it. GTK keeps it until the frame has its window.
    void SetWindowRegion(const cairo_region_t* region);

protected:
    void NativeSetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

private:
    static gboolean on_area_draw(GtkWidget*, cairo_t* cr, gpointer self);
    static void on_area_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self);

    // The region last set; null when there is none. GTK does not clip a child window's
    // drawing to its shape, so the frame clips its own painting.
    CairoRegionPtr m_region;
};

}
