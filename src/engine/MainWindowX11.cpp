// The one place the main window asks X11 itself: Xlib's names would clash with the engine's.
#include "engine/MainWindow.h"

#include <gdk/gdkx.h>

namespace fab {

bool WindowManagerSupports(GtkWidget* widget, const char* hint)
{
    GdkScreen* screen = gtk_widget_get_screen(widget);
    if (!GDK_IS_X11_SCREEN(screen))
        return true;
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern(hint, FALSE));
}

}
