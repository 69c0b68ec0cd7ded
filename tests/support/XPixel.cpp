/*
 * Reads single pixels back from the X server through one-by-one images.
 */
#include "support/XPixel.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fab::test {

Display* GtkXDisplay()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

uint32_t ScreenPixel(Display* display, int x, int y)
{
    return WindowPixel(display, DefaultRootWindow(display), x, y);
}

uint32_t WindowPixel(Display* display, unsigned long window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFFu;
    // Dropping the top byte keeps a real white, 0xFFFFFF, distinct from the failure value
    // 0xFFFFFFFF.
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

}
