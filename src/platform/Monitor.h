#pragma once
// The monitor a window stands on, for the windows that place themselves: there may be no
// window manager to do it for them.
#include <gtk/gtk.h>

#include <optional>

namespace fab {

// The whole area (or the work area, without panels and docks) of the display's primary
// monitor, else of its first one; nothing when the display has no monitor.
std::optional<GdkRectangle> PrimaryMonitorArea(GtkWidget* widget, bool workArea = false);

}
