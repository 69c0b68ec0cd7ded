// Maximize, restore and minimize the main window, and keep it on top: through the window
// manager where there is one, else the window covers the work area itself.
#include "engine/MainWindow.h"

#include "platform/Monitor.h"

namespace fab {

bool TWXMainWindow::WindowManagerMaximizes() const
{
    return WindowManagerSupports(m_form->Widget(), "_NET_WM_STATE_MAXIMIZED_VERT");
}

bool TWXMainWindow::IsMaximized() const
{
    return WindowManagerMaximizes() ? gtk_window_is_maximized(Window()) : m_maximized;
}

void TWXMainWindow::Maximize()
{
    if (WindowManagerMaximizes())
        gtk_window_maximize(Window());
    else
        ToggleFallbackMaximize(true);
}

void TWXMainWindow::Restore()
{
    if (WindowManagerMaximizes())
        gtk_window_unmaximize(Window());
    else
        ToggleFallbackMaximize(false);
}

void TWXMainWindow::ToggleFallbackMaximize(bool maximize)
{
    // Without a window manager nobody answers the maximize request: the window then
    // covers the monitor's work area itself and remembers where it stood.
    if (maximize == m_maximized)
        return;
    if (maximize) {
        const auto area = PrimaryMonitorArea(m_form->Widget(), true);
        if (!area)
            return;
        m_normalBounds = GdkRectangle{Left(), Top(), Width(), Height()};
        PlaceWindow(area->x, area->y, area->width, area->height);
        m_maximized = true;
        return;
    }
    m_maximized = false;
    PlaceWindow(m_normalBounds.x, m_normalBounds.y, m_normalBounds.width, m_normalBounds.height);
}

void TWXMainWindow::Minimize()
{
    // The whole program goes: every window it shows, panels and further windows included.
    // They come back together when this window is restored.
    m_minimized.clear();
    const GListPtr windows(gtk_window_list_toplevels());
    for (GList* l = windows.get(); l; l = l->next) {
        GtkWindow* window = GTK_WINDOW(l->data);
        if (window == Window() || !gtk_widget_get_visible(GTK_WIDGET(window))
            || gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL)
            continue;
        m_minimized.push_back(GObjectPtr<GtkWidget>::ref(GTK_WIDGET(window)));
    }
    for (const auto& window : m_minimized)
        gtk_window_iconify(GTK_WINDOW(window.get()));
    gtk_window_iconify(Window());
}

void TWXMainWindow::WindowStateChanged(const GdkEventWindowState& event)
{
    const bool restored = (event.changed_mask & GDK_WINDOW_STATE_ICONIFIED)
        && !(event.new_window_state & GDK_WINDOW_STATE_ICONIFIED);
    if (!restored)
        return;
    const auto windows = std::move(m_minimized);
    m_minimized.clear();
    for (const auto& window : windows)
        gtk_window_deiconify(GTK_WINDOW(window.get()));
}

void TWXMainWindow::SetStayOnTop(bool on)
{
    m_stayOnTop = on;
    gtk_window_set_keep_above(Window(), on);
}

}
