#pragma once
// Spinning the GLib main loop in tests until something has happened.
#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace fab::test {

// Runs the main loop until the condition holds or the time is up; true when it holds.
bool SpinUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs the main loop for about that long. Only for what has to take time itself (the
// desktop's double-click time); never to let something happen or to prove it did not.
void SpinFor(int ms);
// Runs the main loop until nothing is ready to run: the events already in the queue (after
// an XSync, all that the requests before it caused) are handled.
void HandlePendingEvents();
// Asks the shown top-level window for a new frame and waits until it is drawn and the X
// server holds it.
bool WaitDrawn(GtkWidget* toplevel, int timeoutMs = 5000);
// A shown top-level window holding the widget, sized for a page.
GtkWidget* ShowInWindow(GtkWidget* child, int width = 640, int height = 480);

}

namespace fab::test {

// Opens the display once for the test program; false when there is none.
bool EnsureGtk();

}
