#pragma once
// Real pointer and key input through the X server's test extension, as a user's mouse and
// keyboard would give it.
typedef struct _XDisplay Display;
typedef struct _GtkWidget GtkWidget;

namespace fab::test {

// A left click at a point of the screen: the motion, then the press and the release.
void ClickAt(Display* display, int x, int y);
// Two left clicks at a point, close enough in time for a double click.
void DoubleClickAt(Display* display, int x, int y);

// A press of the button (1 is the left one) at a point, the pointer moved by (dx, dy) in four
// steps, and the release, with the main loop spun after each.
void DragFrom(Display* display, int x, int y, int dx, int dy, unsigned button = 1);

// A left click at a point of a shown widget, given in the widget's own coordinates.
void ClickInWidget(GtkWidget* widget, int x, int y);

// A key pressed and released, given as its key symbol (XK_Return, XK_h, ...), with the main
// loop spun after it; the key goes wherever the X server sends keys now.
void PressKey(Display* display, unsigned long keysym);

}
