#include "skinwin/NativeSurface.h"

#include "platform/CallbackGuard.h"
#include "platform/WidgetRelease.h"
#include "skinwin/NativeInput.h"

namespace fab {

namespace {

// The trampoline of one pointer signal: the event goes to the surface in the coordinates of
// the widget's window.
template<auto Forward, typename Event>
gboolean Forwarded(GtkWidget* widget, Event* event, gpointer self)
{
    TZSurface& surface = *static_cast<TNativeSurface*>(self);
    return Guarded("TNativeSurface pointer event", gboolean(FALSE), [&] {
        return gboolean(Forward(surface, gtk_widget_get_window(widget), event));
    });
}

}

TNativeSurface::TNativeSurface(GObjectPtr<GtkWidget> widget)
    : m_widget(std::move(widget))
{
    GtkWidget* w = m_widget.get();
    gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                 GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(w, "button-press-event", G_CALLBACK((Forwarded<ForwardButtonPress, GdkEventButton>)), this);
    g_signal_connect(w, "button-release-event", G_CALLBACK((Forwarded<ForwardButtonRelease, GdkEventButton>)), this);
    g_signal_connect(w, "motion-notify-event", G_CALLBACK((Forwarded<ForwardMotion, GdkEventMotion>)), this);
    g_signal_connect(w, "enter-notify-event", G_CALLBACK((Forwarded<ForwardCrossing, GdkEventCrossing>)), this);
    g_signal_connect(w, "leave-notify-event", G_CALLBACK((Forwarded<ForwardCrossing, GdkEventCrossing>)), this);
}

TNativeSurface::~TNativeSurface()
{
    // No change notification may reach a half-destroyed window.
    BeginUpdate();
    GtkWidget* w = m_widget.get();
    g_signal_handlers_disconnect_by_data(w, this);
    ReleaseWidget(w);
}

void TNativeSurface::Show()
{
    gtk_widget_show(m_widget.get());
}

void TNativeSurface::Hide()
{
    gtk_widget_hide(m_widget.get());
}

bool TNativeSurface::Visible() const
{
    return gtk_widget_get_visible(m_widget.get());
}

void TNativeSurface::BringToFront()
{
    if (GdkWindow* window = NativeWindow())
        gdk_window_raise(window);
}

void TNativeSurface::NativeInvalidate()
{
    // This only queues the repaint; painting happens later, from the main loop's draw signal.
    gtk_widget_queue_draw(m_widget.get());
}

void TNativeSurface::NativeSetCursor(const std::string& name)
{
    SetWindowCursor(NativeWindow(), name);
}

}
