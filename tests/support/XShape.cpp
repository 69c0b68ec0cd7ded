/*
 * Reads a window's shape from the X server as a list of rectangles in window coordinates and tests
 * points against it. The widget variant only finds the display and window id, then uses the same
 * query.
 */
#include "support/XShape.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace fab::test {

std::vector<TShapeRect> ShapeRectangles(Display* display, unsigned long window, bool input)
{
    // Makes the server handle requests still queued on this connection first, so the shape read
    // back includes them.
    XSync(display, False);
    int count = 0;
    int ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display, window, input ? ShapeInput : ShapeBounding, &count, &ordering);
    std::vector<TShapeRect> out;
    for (int i = 0; i < count; ++i)
        out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    if (rects)
        XFree(rects);
    return out;
}

std::vector<TShapeRect> WidgetShape(GtkWidget* widget, bool input)
{
    // A widget without its own window yields its parent's, so the shape is then that window's.
    GdkWindow* window = gtk_widget_get_window(widget);
    return ShapeRectangles(GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window)), GDK_WINDOW_XID(window), input);
}

bool ShapeCovers(const std::vector<TShapeRect>& shape, int x, int y)
{
    for (const auto& r : shape) {
        // Right and bottom edges are exclusive: X 10 with Width 5 covers 10 to 14, not 15.
        if (x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height)
            return true;
    }
    return false;
}

}
