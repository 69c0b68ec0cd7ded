#include "platform/KeyboardHold.h"

#include "platform/CallbackGuard.h"

#include <gdk/gdkx.h>

namespace fab {

namespace {

// The window that has the keys now: None, PointerRoot or the root window mean that they go
// to whatever is under the pointer.
Window KeyboardWindow(Display* display)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

}

TKeyboardHold::~TKeyboardHold()
{
    Release();
}

void TKeyboardHold::Take(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = top && gtk_widget_is_toplevel(top) ? gtk_widget_get_window(top) : nullptr;
    if (m_window == top || !window || !GDK_IS_X11_WINDOW(window))
        return;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const Window focus = KeyboardWindow(display);
    if (focus != None && focus != PointerRoot && focus != DefaultRootWindow(display))
        return;
    Release();
    // Should the window go, the keys follow the pointer again by themselves.
    XSetInputFocus(display, GDK_WINDOW_XID(window), RevertToPointerRoot, CurrentTime);
    m_window = top;
    g_object_add_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
    // The window's own handlers may take its crossing events; every event passes here first.
    m_leaveHandler = g_signal_connect(m_window, "event", G_CALLBACK(on_window_event), this);
}

void TKeyboardHold::Release()
{
    if (m_lookSource)
        g_source_remove(m_lookSource);
    m_lookSource = 0;
    if (!m_window)
        return;
    GtkWidget* top = m_window;
    g_signal_handler_disconnect(top, m_leaveHandler);
    g_object_remove_weak_pointer(G_OBJECT(top), reinterpret_cast<gpointer*>(&m_window));
    m_window = nullptr;
    m_leaveHandler = 0;
    GdkWindow* window = gtk_widget_get_window(top);
    if (!window || !GDK_IS_X11_WINDOW(window))
        return;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    if (KeyboardWindow(display) == GDK_WINDOW_XID(window))
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
}

void TKeyboardHold::PointerLeft(GdkEventCrossing* event)
{
    if (event->mode == GDK_CROSSING_NORMAL && event->detail != GDK_NOTIFY_INFERIOR)
        LookWhereThePointerIs();
}

// Over the window itself the hold stays; over a pop-up of it (the pointer leaves the pop-up
// unseen by the window, so it is looked at again soon); anywhere else the keys follow the
// pointer again, another window of the program included.
void TKeyboardHold::LookWhereThePointerIs()
{
    if (m_lookSource)
        g_source_remove(m_lookSource);
    m_lookSource = 0;
    GdkWindow* own = m_window ? gtk_widget_get_window(m_window) : nullptr;
    GdkSeat* seat = own ? gdk_display_get_default_seat(gdk_window_get_display(own)) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkWindow* under = pointer ? gdk_device_get_window_at_position(pointer, nullptr, nullptr) : nullptr;
    GdkWindow* top = under ? gdk_window_get_toplevel(under) : nullptr;
    if (top && top == own)
        return;
    gpointer data = nullptr;
    if (top)
        gdk_window_get_user_data(top, &data);
    if (data && GTK_IS_WINDOW(data) && gtk_window_get_transient_for(GTK_WINDOW(data)) == GTK_WINDOW(m_window)) {
        m_lookSource = g_timeout_add(200, on_timeout_look, this);
        return;
    }
    Release();
}

gboolean TKeyboardHold::on_window_event(GtkWidget*, GdkEvent* event, gpointer self)
{
    if (event->type == GDK_LEAVE_NOTIFY)
        Guarded("TKeyboardHold::on_window_event", [&] {
            static_cast<TKeyboardHold*>(self)->PointerLeft(&event->crossing);
        });
    return FALSE;
}

gboolean TKeyboardHold::on_timeout_look(gpointer self)
{
    static_cast<TKeyboardHold*>(self)->m_lookSource = 0;
    Guarded("TKeyboardHold::on_timeout_look", [&] { static_cast<TKeyboardHold*>(self)->LookWhereThePointerIs(); });
    return G_SOURCE_REMOVE;
}

}
