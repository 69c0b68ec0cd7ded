#pragma once
// What the X server shows: a pixel of the screen read back, as a user would see it.
#include <cstdint>

typedef struct _XDisplay Display;

namespace fab::test {

// The X display that GTK opened for the test program.
Display* GtkXDisplay();
// The colour at a point of the screen as 0xRRGGBB; 0xFFFFFFFF when it cannot be read.
uint32_t ScreenPixel(Display* display, int x, int y);
// The same at a point of one window, counted from its top left corner.
uint32_t WindowPixel(Display* display, unsigned long window, int x, int y);

}
