// Dragging the main window by its skin: a left press on the skin itself, or a command while
// a button is down, hands the move or size loop to the platform.
#include "engine/MainWindow.h"

#include "platform/PointerState.h"

namespace fab {

std::optional<GdkEventButton> TWXMainWindow::DragEvent() const
{
    if (auto press = CurrentButtonPress())
        return press;
    if (!m_lastPress)
        return std::nullopt;
    const auto pointer = QueryPointer(m_form->Widget());
    if (!pointer)
        return std::nullopt;
    const auto buttonMask = static_cast<GdkModifierType>(GDK_BUTTON1_MASK << (m_lastPress->button - 1));
    if (m_lastPress->button < 1 || m_lastPress->button > 5 || !(pointer->Buttons & buttonMask))
        return std::nullopt;
    return m_lastPress;
}

void TWXMainWindow::BeginMoveDrag()
{
    if (auto press = DragEvent())
        gtk_window_begin_move_drag(Window(), static_cast<gint>(press->button), static_cast<gint>(press->x_root),
                                   static_cast<gint>(press->y_root), press->time);
}

void TWXMainWindow::BeginResizeDrag()
{
    if (auto press = DragEvent())
        gtk_window_begin_resize_drag(Window(), GDK_WINDOW_EDGE_SOUTH_EAST, static_cast<gint>(press->button),
                                     static_cast<gint>(press->x_root), static_cast<gint>(press->y_root),
                                     press->time);
}

void TWXMainWindow::StartMoveItemLayer(TMouseButton button)
{
    if (button != TMouseButton::mbLeft)
        return;
    // Only a press on the skin itself drags the window; one that a control let pass on to
    // the window keeps its own window and does not.
    GdkEvent* current = gtk_get_current_event();
    if (!current)
        return;
    const bool onSurface = current->type == GDK_BUTTON_PRESS
        && (current->button.window == gtk_widget_get_window(m_form->Widget())
            || current->button.window == gtk_layout_get_bin_window(GTK_LAYOUT(gtk_widget_get_parent(ClientArea()))));
    gdk_event_free(current);
    if (onSurface)
        BeginMoveDrag();
}

}
