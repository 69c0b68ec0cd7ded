/*
 * Finds the rectangle of the display's primary monitor, or of monitor 0 when GDK reports no
 * primary one; both lookups return borrowed objects, so nothing is released.
 */
#include "platform/Monitor.h"

namespace fab {

std::optional<GdkRectangle> PrimaryMonitorArea(GtkWidget* widget, bool workArea)
{
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return std::nullopt;
    GdkRectangle area;
    if (workArea)
        gdk_monitor_get_workarea(monitor, &area);
    else
        gdk_monitor_get_geometry(monitor, &area);
    return area;
}

}
