#include "skinwin/NativeInput.h"

#include <cmath>

#include "platform/GObjectPtr.h"

namespace fab {

std::optional<TMouseButton> MouseButtonOf(guint button)
{
    switch (button) {
    case 1: return TMouseButton::mbLeft;
    case 2: return TMouseButton::mbMiddle;
    case 3: return TMouseButton::mbRight;
    default: return std::nullopt;
    }
}

TShiftState ShiftStateOf(guint state, bool doubleClick)
{
    TShiftState shift = 0;
    if (state & GDK_SHIFT_MASK) shift |= ssShift;
    if (state & GDK_MOD1_MASK) shift |= ssAlt;
    if (state & GDK_CONTROL_MASK) shift |= ssCtrl;
    if (state & GDK_BUTTON1_MASK) shift |= ssLeft;
    if (state & GDK_BUTTON2_MASK) shift |= ssMiddle;
    if (state & GDK_BUTTON3_MASK) shift |= ssRight;
    if (doubleClick) shift |= ssDouble;
    return shift;
}

void SurfacePoint(GdkWindow* window, double xRoot, double yRoot, int32_t& x, int32_t& y)
{
    gint ox = 0, oy = 0;
    gdk_window_get_origin(window, &ox, &oy);
    x = static_cast<int32_t>(std::floor(xRoot)) - ox;
    y = static_cast<int32_t>(std::floor(yRoot)) - oy;
}

bool ForwardButtonPress(TZSurface& surface, GdkWindow* window, const GdkEventButton* event)
{
    const auto button = MouseButtonOf(event->button);
    if (!button)
        return false;
    // GDK reports the second press of a double click as a plain press followed by an event
    // of its own. That press then counts as the double click, and arms no click; a triple
    // click's third press stays a plain one.
    if (event->type == GDK_2BUTTON_PRESS)
        surface.MouseDoubleClick(*button);
    if (event->type != GDK_BUTTON_PRESS)
        return true;
    int32_t x, y;
    SurfacePoint(window, event->x_root, event->y_root, x, y);
    surface.MouseDown(*button, ShiftStateOf(event->state), x, y);
    return true;
}

bool ForwardButtonRelease(TZSurface& surface, GdkWindow* window, const GdkEventButton* event)
{
    const auto button = MouseButtonOf(event->button);
    if (!button)
        return false;
    int32_t x, y;
    SurfacePoint(window, event->x_root, event->y_root, x, y);
    surface.MouseUp(*button, ShiftStateOf(event->state), x, y);
    return true;
}

bool ForwardMotion(TZSurface& surface, GdkWindow* window, const GdkEventMotion* event)
{
    int32_t x, y;
    SurfacePoint(window, event->x_root, event->y_root, x, y);
    surface.MouseMove(ShiftStateOf(event->state), x, y);
    return true;
}

bool ForwardCrossing(TZSurface& surface, GdkWindow* window, const GdkEventCrossing* event)
{
    // Moving onto or off a child window of our own keeps the pointer on the surface.
    if (event->window != window || event->detail == GDK_NOTIFY_INFERIOR)
        return false;
    if (event->type == GDK_ENTER_NOTIFY)
        surface.MouseEnter();
    else
        surface.MouseLeave();
    return true;
}

void SetWindowCursor(GdkWindow* window, const std::string& name)
{
    if (!window)
        return;
    GObjectPtr<GdkCursor> cursor;
    if (!name.empty())
        cursor.reset(gdk_cursor_new_from_name(gdk_window_get_display(window), name.c_str()));
    gdk_window_set_cursor(window, cursor.get());
}

}
