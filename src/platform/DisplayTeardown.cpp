#include "platform/DisplayTeardown.h"

#include <gtk/gtk.h>

namespace fab {

void ForgetSeatWatchesBeforeExit()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    const guint signal = g_signal_lookup("seat-removed", GDK_TYPE_DISPLAY);
    if (signal == 0)
        return;
    // The first match stands at the front of the signal's list, so each search is short;
    // disconnecting by function and data would scan the whole list every time.
    while (const gulong handler
           = g_signal_handler_find(display, G_SIGNAL_MATCH_ID, signal, 0, nullptr, nullptr, nullptr))
        g_signal_handler_disconnect(display, handler);
}

}
