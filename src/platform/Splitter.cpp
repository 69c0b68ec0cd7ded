#include "platform/Splitter.h"

#include "platform/CallbackGuard.h"

#include <algorithm>
#include <cmath>

namespace fab {

TSplitter::TSplitter()
    : m_bar(GObjectPtr<GtkWidget>::refSink(gtk_event_box_new()))
{
    // A window of its own, for the cursor and for the pointer grab of a drag.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(m_bar.get()), TRUE);
    gtk_widget_add_events(m_bar.get(), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK);
    g_signal_connect(m_bar.get(), "realize", G_CALLBACK(on_bar_realize), this);
    g_signal_connect(m_bar.get(), "button-press-event", G_CALLBACK(on_bar_button_press_event), this);
    g_signal_connect(m_bar.get(), "motion-notify-event", G_CALLBACK(on_bar_motion_notify_event), this);
    g_signal_connect(m_bar.get(), "button-release-event", G_CALLBACK(on_bar_button_release_event), this);
}

TSplitter::~TSplitter()
{
    // The widget is reference counted and may outlive this object, while its handlers carry a raw
    // pointer to it.
    g_signal_handlers_disconnect_by_data(m_bar.get(), this);
}

void TSplitter::on_bar_realize(GtkWidget* widget, gpointer)
{
    Guarded("TSplitter::on_bar_realize", [&] {
        GdkWindow* window = gtk_widget_get_window(widget);
        const GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(gdk_window_get_display(window), "col-resize"));
        gdk_window_set_cursor(window, cursor.get());
    });
}

gboolean TSplitter::on_bar_button_press_event(GtkWidget*, GdkEventButton* event, gpointer self)
{
    return Guarded("TSplitter::on_bar_button_press_event", FALSE, [&]() -> gboolean {
        auto* splitter = static_cast<TSplitter*>(self);
        if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS)
            return FALSE;
        splitter->m_dragging = true;
        splitter->m_startX = event->x_root;
        splitter->m_startWidth = splitter->PaneWidth ? splitter->PaneWidth() : 0;
        return TRUE;
    });
}

gboolean TSplitter::on_bar_motion_notify_event(GtkWidget*, GdkEventMotion* event, gpointer self)
{
    return Guarded("TSplitter::on_bar_motion_notify_event", FALSE, [&]() -> gboolean {
        auto* splitter = static_cast<TSplitter*>(self);
        if (!splitter->m_dragging)
            return FALSE;
        splitter->DragTo(event->x_root);
        return TRUE;
    });
}

gboolean TSplitter::on_bar_button_release_event(GtkWidget*, GdkEventButton* event, gpointer self)
{
    return Guarded("TSplitter::on_bar_button_release_event", FALSE, [&]() -> gboolean {
        auto* splitter = static_cast<TSplitter*>(self);
        if (!splitter->m_dragging || event->button != GDK_BUTTON_PRIMARY)
            return FALSE;
        splitter->DragTo(event->x_root);
        splitter->m_dragging = false;
        return TRUE;
    });
}

void TSplitter::DragTo(double xRoot)
{
    // The inner max keeps the upper limit from falling below 0, which std::clamp requires. Without
    // MaxPaneWidth the pane can shrink but not grow past its starting width.
    const int most = MaxPaneWidth ? std::max(MaxPaneWidth(), 0) : m_startWidth;
    // Measured from the start of the drag, so rounding doesn't add up. From width 200 at x 500, a
    // pointer at 560.4 gives 260, or 240 if that is the most allowed.
    const int width = std::clamp(m_startWidth + static_cast<int>(std::lround(xRoot - m_startX)), 0, most);
    if (OnResize)
        OnResize(width);
}

}
