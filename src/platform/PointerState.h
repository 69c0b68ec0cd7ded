#pragma once
// What the pointer is doing now, for drags that start from a press: the event being handled,
// or the buttons still held when a command arrives without its event.
#include <gtk/gtk.h>

#include <optional>

namespace fab {

// The button press being handled right now, if the current event is one.
std::optional<GdkEventButton> CurrentButtonPress();

struct TPointerState {
    int RootX = 0;
    int RootY = 0;
    GdkModifierType Buttons {};
};

// The pointer's position on the root window of the widget's screen and the buttons held.
std::optional<TPointerState> QueryPointer(GtkWidget* widget);

}
