#include "skinwin/UZFrame.h"

#include "platform/CallbackGuard.h"
#include "skinwin/NativeShape.h"
#include "skinwin/PlacedChildren.h"

namespace fab {

TZFrame::TZFrame()
    : TNativeSurface(GObjectPtr<GtkWidget>::refSink(gtk_drawing_area_new()))
{
    GtkWidget* w = Widget();
    g_signal_connect(w, "draw", G_CALLBACK(on_area_draw), this);
    g_signal_connect(w, "size-allocate", G_CALLBACK(on_area_size_allocate), this);
    SetBounds(0, 0, 320, 240);
    Loaded();
}

void TZFrame::SetParent(GtkWidget* container)
{
    GtkWidget* w = Widget();
    // The frame's own reference keeps the widget alive between the old container and the new one.
    if (GtkWidget* old = gtk_widget_get_parent(w))
        gtk_container_remove(GTK_CONTAINER(old), w);
    if (!container)
        return;
    if (GTK_IS_FIXED(container) || GTK_IS_LAYOUT(container))
        PutPlaced(container, w, Left(), Top());
    else
        gtk_container_add(GTK_CONTAINER(container), w);
}

GtkWidget* TZFrame::Parent() const
{
    return PlacedContainer(Widget());
}

void TZFrame::SetWindowRegion(const cairo_region_t* region)
{
    // The caller may free its region after this call, while later draws still need it, hence the
    // copy.
    m_region.reset(region ? cairo_region_copy(region) : nullptr);
    SetWidgetRegion(Widget(), region);
}

void TZFrame::NativeSetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    GtkWidget* w = Widget();
    gtk_widget_set_size_request(w, width, height);
    // Without a parent this does nothing; SetParent later places the frame from Left() and Top().
    MovePlaced(w, left, top);
}

gboolean TZFrame::on_area_draw(GtkWidget*, cairo_t* cr, gpointer self)
{
    Guarded("TZFrame::on_area_draw", [&] {
        auto* frame = static_cast<TZFrame*>(self);
        if (frame->m_region) {
            gdk_cairo_region(cr, frame->m_region.get());
            cairo_clip(cr);
        }
        frame->PaintWindow(cr);
    });
    return TRUE;
}

void TZFrame::on_area_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self)
{
    Guarded("TZFrame::on_area_size_allocate", [&] {
        auto* frame = static_cast<TZFrame*>(self);
        frame->NativeSized(frame->Left(), frame->Top(), allocation->width, allocation->height);
    });
}

}
