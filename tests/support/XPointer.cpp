#include "support/XPointer.h"

#include "support/GtkTestUtils.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace fab::test {

namespace {

void PressButton(Display* display, unsigned button, bool press)
{
    XTestFakeButtonEvent(display, button, press ? True : False, CurrentTime);
    XFlush(display);
}

}

// The server moves the pointer before it takes the press that follows: every program sees
// the motion, the crossing and the press in this order. When the display is the test
// program's own, the events are handled before this returns.
void ClickAt(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    PressButton(display, 1, true);
    PressButton(display, 1, false);
    XSync(display, False);
    HandlePendingEvents();
}

void DoubleClickAt(Display* display, int x, int y)
{
    // Well inside the desktop's double-click time, which is 400 ms unless a setting says more.
    ClickAt(display, x, y);
    ClickAt(display, x, y);
}

void DragFrom(Display* display, int x, int y, int dx, int dy, unsigned button)
{
    const auto handled = [&] {
        XSync(display, False);
        HandlePendingEvents();
    };
    const auto moveTo = [&](int px, int py) {
        XTestFakeMotionEvent(display, -1, px, py, CurrentTime);
        handled();
    };
    moveTo(x, y);
    PressButton(display, button, true);
    handled();
    constexpr int Steps = 4;
    for (int step = 1; step <= Steps; ++step)
        moveTo(x + dx * step / Steps, y + dy * step / Steps);
    PressButton(display, button, false);
    handled();
}

void ClickInWidget(GtkWidget* widget, int x, int y)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int inTopX = 0;
    int inTopY = 0;
    gtk_widget_translate_coordinates(widget, top, x, y, &inTopX, &inTopY);
    int originX = 0;
    int originY = 0;
    // The top level must be realized by now, since it has no GDK window before that.
    gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
    // With the point at (25, 45) in the top level and its origin at (100, 200), the click lands at
    // (125, 245).
    ClickAt(GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget)), originX + inTopX, originY + inTopY);
}

void PressKey(Display* display, unsigned long keysym)
{
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XFlush(display);
    SpinFor(30);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    SpinFor(100);
}

}
