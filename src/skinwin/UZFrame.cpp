#include "skinwin/UZFrame.h"

#include "platform/CallbackGuard.h"
#include "skinwin/NativeInput.h"
#include "skinwin/NativeShape.h"
#include "skinwin/PlacedChildren.h"

namespace fab {

TZFrame::TZFrame()
{
    m_area = GObjectPtr<GtkWidget>::refSink(gtk_drawing_area_new());
    GtkWidget* w = m_area.get();
    gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                 GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(w, "draw", G_CALLBACK(on_area_draw), this);
    g_signal_connect(w, "size-allocate", G_CALLBACK(on_area_size_allocate), this);
    g_signal_connect(w, "button-press-event", G_CALLBACK(on_area_button_press_event), this);
    g_signal_connect(w, "button-release-event", G_CALLBACK(on_area_button_release_event), this);
    g_signal_connect(w, "motion-notify-event", G_CALLBACK(on_area_motion_notify_event), this);
    g_signal_connect(w, "enter-notify-event", G_CALLBACK(on_area_crossing_event), this);
    g_signal_connect(w, "leave-notify-event", G_CALLBACK(on_area_crossing_event), this);
    SetBounds(0, 0, 320, 240);
    Loaded();
}

TZFrame::~TZFrame()
{
    BeginUpdate();
    GtkWidget* w = m_area.get();
    g_signal_handlers_disconnect_by_data(w, this);
    if (GtkWidget* parent = gtk_widget_get_parent(w))
        gtk_container_remove(GTK_CONTAINER(parent), w);
    gtk_widget_destroy(w);
}

void TZFrame::SetParent(GtkWidget* container)
{
    GtkWidget* w = m_area.get();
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
    return PlacedContainer(m_area.get());
}

void TZFrame::Show()
{
    gtk_widget_show(m_area.get());
}

void TZFrame::Hide()
{
    gtk_widget_hide(m_area.get());
}

bool TZFrame::Visible() const
{
    return gtk_widget_get_visible(m_area.get());
}

void TZFrame::BringToFront()
{
    if (GdkWindow* window = NativeWindow())
        gdk_window_raise(window);
}

void TZFrame::SetWindowRegion(const cairo_region_t* region)
{
    m_region.reset(region ? cairo_region_copy(region) : nullptr);
    SetWidgetRegion(m_area.get(), region);
}

void TZFrame::NativeInvalidate()
{
    gtk_widget_queue_draw(m_area.get());
}

void TZFrame::NativeSetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    GtkWidget* w = m_area.get();
    gtk_widget_set_size_request(w, width, height);
    MovePlaced(w, left, top);
}

void TZFrame::NativeSetCursor(const std::string& name)
{
    SetWindowCursor(NativeWindow(), name);
}

gboolean TZFrame::on_area_draw(GtkWidget*, cairo_t* cr, gpointer self)
{
    Guarded([&] {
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
    Guarded([&] {
        auto* frame = static_cast<TZFrame*>(self);
        frame->NativeSized(frame->Left(), frame->Top(), allocation->width, allocation->height);
    });
}

gboolean TZFrame::on_area_button_press_event(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* frame = static_cast<TZFrame*>(self);
    return Guarded(gboolean(FALSE), [&] { return gboolean(ForwardButtonPress(*frame, frame->NativeWindow(), event)); });
}

gboolean TZFrame::on_area_button_release_event(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* frame = static_cast<TZFrame*>(self);
    return Guarded(gboolean(FALSE), [&] { return gboolean(ForwardButtonRelease(*frame, frame->NativeWindow(), event)); });
}

gboolean TZFrame::on_area_motion_notify_event(GtkWidget*, GdkEventMotion* event, gpointer self)
{
    auto* frame = static_cast<TZFrame*>(self);
    return Guarded(gboolean(FALSE), [&] { return gboolean(ForwardMotion(*frame, frame->NativeWindow(), event)); });
}

gboolean TZFrame::on_area_crossing_event(GtkWidget*, GdkEventCrossing* event, gpointer self)
{
    auto* frame = static_cast<TZFrame*>(self);
    return Guarded(gboolean(FALSE), [&] { return gboolean(ForwardCrossing(*frame, frame->NativeWindow(), event)); });
}

}
