/*
 * Answers what the pointer is doing from two sources: the event GTK is handling now, or a live
 * query of the default seat's pointer.
 */
#include "platform/PointerState.h"

namespace fab {

std::optional<GdkEventButton> CurrentButtonPress()
{
    GdkEvent* current = gtk_get_current_event();
    if (!current)
        return std::nullopt;
    std::optional<GdkEventButton> press;
    if (current->type == GDK_BUTTON_PRESS)
        press = current->button;
    // gtk_get_current_event hands over a copy, which has to be freed here.
    gdk_event_free(current);
    return press;
}

std::optional<TPointerState> QueryPointer(GtkWidget* widget)
{
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(widget));
    if (!pointer || !root)
        return std::nullopt;
    TPointerState state;
    // Asking the root window gives coordinates relative to it, not to the widget.
    gdk_window_get_device_position(root, pointer, &state.RootX, &state.RootY, &state.Buttons);
    return state;
}

}
