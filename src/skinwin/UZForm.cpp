#include "skinwin/UZForm.h"

#include "platform/CallbackGuard.h"
#include "skinwin/NativeShape.h"

namespace fab {

TZForm::TZForm()
    : TNativeSurface(GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL)))
{
    GtkWidget* w = Widget();
    gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
    // The surface paints every pixel itself; GTK's background would only flicker through.
    gtk_widget_set_app_paintable(w, TRUE);
    gtk_widget_add_events(w, GDK_STRUCTURE_MASK);
    // The client stands inside a layout, which asks nothing of the window's size: the window
    // takes the size it is given, and controls beyond its edge are cut off as on a skin.
    GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(w), layout);
    gtk_widget_show(layout);
    m_client = gtk_fixed_new();
    gtk_layout_put(GTK_LAYOUT(layout), m_client, 0, 0);
    gtk_widget_show(m_client);
    g_signal_connect(w, "draw", G_CALLBACK(on_window_draw), this);
    g_signal_connect(w, "configure-event", G_CALLBACK(on_window_configure_event), this);
    SetBounds(453, 328, 388, 326);
    Loaded();
}

void TZForm::SetWindowRegion(const cairo_region_t* region)
{
    SetWidgetRegion(Widget(), region);
}

void TZForm::CopyBuffer(cairo_t* cr, const TRect& r)
{
    if (!ExcludeHole) {
        TZSurface::CopyBuffer(cr, r);
        return;
    }
    // Four blocks around the hole, each from the same place of the buffer.
    const TRect& h = HoleRect;
    const TRect blocks[] = {
        { 0, 0, r.Width(), h.Top },
        { 0, h.Top, h.Left, h.Bottom },
        { h.Right, h.Top, r.Right, h.Bottom },
        { 0, h.Bottom, r.Width(), r.Bottom },
    };
    cairo_save(cr);
    for (const TRect& b : blocks)
        if (!b.IsEmpty())
            cairo_rectangle(cr, r.Left + b.Left, r.Top + b.Top, b.Width(), b.Height());
    cairo_clip(cr);
    TZSurface::CopyBuffer(cr, r);
    cairo_restore(cr);
}

void TZForm::NativeSetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    gtk_window_move(Window(), left, top);
    gtk_window_resize(Window(), std::max(width, 1), std::max(height, 1));
}

gboolean TZForm::on_window_draw(GtkWidget*, cairo_t* cr, gpointer self)
{
    Guarded("TZForm::on_window_draw", [&] { static_cast<TZForm*>(self)->PaintWindow(cr); });
    return FALSE;
}

gboolean TZForm::on_window_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self)
{
    Guarded("TZForm::on_window_configure_event", [&] {
        static_cast<TZForm*>(self)->NativeSized(event->x, event->y, event->width, event->height);
    });
    return FALSE;
}

}
