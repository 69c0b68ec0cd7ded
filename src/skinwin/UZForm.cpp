#include "skinwin/UZForm.h"

#include "platform/CallbackGuard.h"
#include "skinwin/NativeInput.h"
#include "skinwin/NativeShape.h"

namespace fab {

TZForm::TZForm()
{
    m_window = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWidget* w = m_window.get();
    gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
    // The surface paints every pixel itself; GTK's background would only flicker through.
    gtk_widget_set_app_paintable(w, TRUE);
    gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                 GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_STRUCTURE_MASK);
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
    g_signal_connect(w, "button-press-event", G_CALLBACK(on_window_button_press_event), this);
    g_signal_connect(w, "button-release-event", G_CALLBACK(on_window_button_release_event), this);
    g_signal_connect(w, "motion-notify-event", G_CALLBACK(on_window_motion_notify_event), this);
    g_signal_connect(w, "enter-notify-event", G_CALLBACK(on_window_crossing_event), this);
    g_signal_connect(w, "leave-notify-event", G_CALLBACK(on_window_crossing_event), this);
    SetBounds(453, 328, 388, 326);
    Loaded();
}

TZForm::~TZForm()
{
    // No change notification may reach a half-destroyed window.
    BeginUpdate();
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
    gtk_widget_destroy(m_window.get());
}

void TZForm::Show()
{
    gtk_widget_show(m_window.get());
}

void TZForm::Hide()
{
    gtk_widget_hide(m_window.get());
}

bool TZForm::Visible() const
{
    return gtk_widget_get_visible(m_window.get());
}

void TZForm::SetWindowRegion(const cairo_region_t* region)
{
    gtk_widget_realize(m_window.get());
    SetWidgetRegion(m_window.get(), region);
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

void TZForm::NativeInvalidate()
{
    gtk_widget_queue_draw(m_window.get());
}

void TZForm::NativeSetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    gtk_window_move(Window(), left, top);
    gtk_window_resize(Window(), std::max(width, 1), std::max(height, 1));
}

void TZForm::NativeSetCursor(const std::string& name)
{
    SetWindowCursor(NativeWindow(), name);
}

gboolean TZForm::on_window_draw(GtkWidget*, cairo_t* cr, gpointer self)
{
    Guarded([&] { static_cast<TZForm*>(self)->PaintWindow(cr); });
    return FALSE;
}

gboolean TZForm::on_window_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self)
{
    Guarded([&] { static_cast<TZForm*>(self)->NativeSized(event->x, event->y, event->width, event->height); });
    return FALSE;
}

gboolean TZForm::on_window_button_press_event(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* form = static_cast<TZForm*>(self);
    return Guarded(gboolean(FALSE), [&] { return gboolean(ForwardButtonPress(*form, form->NativeWindow(), event)); });
}

gboolean TZForm::on_window_button_release_event(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* form = static_cast<TZForm*>(self);
    return Guarded(gboolean(FALSE), [&] { return gboolean(ForwardButtonRelease(*form, form->NativeWindow(), event)); });
}

gboolean TZForm::on_window_motion_notify_event(GtkWidget*, GdkEventMotion* event, gpointer self)
{
    auto* form = static_cast<TZForm*>(self);
    return Guarded(gboolean(FALSE), [&] { return gboolean(ForwardMotion(*form, form->NativeWindow(), event)); });
}

gboolean TZForm::on_window_crossing_event(GtkWidget*, GdkEventCrossing* event, gpointer self)
{
    auto* form = static_cast<TZForm*>(self);
    return Guarded(gboolean(FALSE), [&] { return gboolean(ForwardCrossing(*form, form->NativeWindow(), event)); });
}

}
