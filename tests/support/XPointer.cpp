#include "support/XPointer.h"

#include "support/GtkTestUtils.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace fab::test {

void ClickAt(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
    SpinFor(100);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    SpinFor(50);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

}
