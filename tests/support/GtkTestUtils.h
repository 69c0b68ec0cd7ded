#pragma once
// Spinning the GLib main loop in tests until something has happened.
#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace fab::test {

// Runs the main loop until the condition holds or the time is up; true when it holds.
bool SpinUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs the main loop for about that long.
void SpinFor(int ms);
// A shown top-level window holding the widget, sized for a page.
GtkWidget* ShowInWindow(GtkWidget* child, int width = 640, int height = 480);

}

namespace fab::test {

// Opens the display once for the test program; false when there is none.
bool EnsureGtk();

}
