/*
 * Drives the default GLib main context from test code. SpinUntil is the core: SpinFor and
 * WaitDrawn hand it their own conditions, while HandlePendingEvents runs only what is already due
 * and never blocks.
 */
#include "GtkTestUtils.h"

#include <gtk/gtk.h>

namespace fab::test {

bool SpinUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
    // Wakes the loop at least every 10 ms, so the time limit is seen while nothing happens.
    guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool held = true;
    // The condition is tested before the time, so one that already holds succeeds even with a
    // limit of 0.
    while (!condition()) {
        if (g_get_monotonic_time() >= end) {
            held = false;
            break;
        }
        // Blocks until a source is ready, which spares the processor between ticks.
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return held;
}

void SpinFor(int ms)
{
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
    // The condition itself ends the wait; the extra second is only an outer limit.
    SpinUntil([end] { return g_get_monotonic_time() >= end; }, ms + 1000);
}

void HandlePendingEvents()
{
    // Bounded, in case a source is ready again each time it has run.
    for (int i = 0; i < 10000 && g_main_context_pending(nullptr); ++i)
        g_main_context_iteration(nullptr, FALSE);
}

bool WaitDrawn(GtkWidget* toplevel, int timeoutMs)
{
    int frames = 0;
    // Connected to run after the widget's own drawing. The handler points at the local counter, so
    // it must be disconnected before returning.
    const gulong handler = g_signal_connect_after(toplevel, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return FALSE;
    }), &frames);
    gtk_widget_queue_draw(toplevel);
    const bool drawn = SpinUntil([&] { return frames > 0; }, timeoutMs);
    g_signal_handler_disconnect(toplevel, handler);
    // Waits until the X server has processed the drawing requests sent so far.
    gdk_display_sync(gtk_widget_get_display(toplevel));
    return drawn;
}

GtkWidget* ShowInWindow(GtkWidget* child, int width, int height)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_container_add(GTK_CONTAINER(window), child);
    gtk_widget_show_all(window);
    return window;
}

}

namespace fab::test {

bool EnsureGtk()
{
    // A static initialiser runs once, so later calls repeat the first answer.
    static bool ready = gtk_init_check(nullptr, nullptr);
    return ready;
}

}
