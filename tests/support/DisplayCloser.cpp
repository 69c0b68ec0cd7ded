/*
 * Closes a display connection through Xlib, whose header the holder's users need not include.
 */
#include "support/DisplayCloser.h"

#include <X11/Xlib.h>

namespace fab::test {

void DisplayCloser::operator()(Display* display) const
{
    XCloseDisplay(display);
}

}
