#include "skinwin/NativeShape.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/extensions/shape.h>
#include <vector>

namespace fab {

namespace {

// GTK hands a new shape of a mapped top-level window to the X server only at its next
// resize, so the server is told directly as well; GTK keeps the same region for later.
void PushToServer(GdkWindow* window, const cairo_region_t* region)
{
    if (!GDK_IS_X11_WINDOW(window) || !gdk_window_has_native(window))
        return;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
    const Window xid = GDK_WINDOW_XID(window);
    if (!region) {
        XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
        XShapeCombineMask(display, xid, ShapeInput, 0, 0, None, ShapeSet);
        XFlush(display);
        return;
    }
    const int count = cairo_region_num_rectangles(region);
    std::vector<XRectangle> rects(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        rects[static_cast<size_t>(i)] = { static_cast<short>(r.x), static_cast<short>(r.y),
                                          static_cast<unsigned short>(r.width), static_cast<unsigned short>(r.height) };
    }
    for (int kind : { ShapeBounding, ShapeInput })
        XShapeCombineRectangles(display, xid, kind, 0, 0, rects.data(), count, ShapeSet, YXBanded);
    XFlush(display);
}

}

void SetWidgetRegion(GtkWidget* widget, const cairo_region_t* region)
{
    // A widget without a window of its own cannot be shaped; its region stays the whole widget.
    if (!gtk_widget_get_has_window(widget))
        return;
    auto* shape = const_cast<cairo_region_t*>(region);
    gtk_widget_shape_combine_region(widget, shape);
    gtk_widget_input_shape_combine_region(widget, shape);
    if (GdkWindow* window = gtk_widget_get_window(widget); window && gtk_widget_get_mapped(widget)) {
        PushToServer(window, region);
        gtk_widget_queue_draw(widget);
    }
}

}
