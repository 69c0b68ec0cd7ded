#include "engine/BrowserClasses.h"

#include "skinwin/PlacedChildren.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace fab {

namespace {

bool PlacesChildren(GtkWidget* container)
{
    return GTK_IS_FIXED(container) || GTK_IS_LAYOUT(container);
}

// GTK draws the children of a container in their drawing order, whatever the stacking of
// their windows: the control, or the child of a positioning container that holds it, moves
// to the end of that order, at the same place, so that it is drawn over its siblings. A
// child put into the container directly is taken out and put back; the focus then stays
// where it was.
void MoveToEndOfDrawingOrder(GtkWidget* control)
{
    GtkWidget* child = control;
    GtkWidget* container = PlacedContainer(child);
    while (container && !PlacesChildren(container)) {
        child = container;
        container = PlacedContainer(container);
    }
    if (!container || IsPlacedLast(child))
        return;
    if (gtk_widget_get_parent(child) != container) {
        MovePlacedToEnd(child);
        return;
    }
    GtkWidget* toplevel = gtk_widget_get_toplevel(child);
    GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
    const bool keepFocus = focus && (focus == child || gtk_widget_is_ancestor(focus, child));
    MovePlacedToEnd(child);
    if (keepFocus)
        gtk_widget_grab_focus(focus);
}

}

void SortZOrder(std::vector<TZOrderer::TPair>& pairs)
{
    // Equal values are never exchanged: of equal values the one added last ends on top.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void TZOrderer::Apply()
{
    SortZOrder(m_pairs);
    // The controls first, so that a raise that reaches back into the list cannot disturb
    // the loop.
    std::vector<GtkWidget*> controls;
    controls.reserve(m_pairs.size());
    for (const auto& [z, source] : m_pairs)
        controls.push_back(source ? source() : nullptr);
    for (GtkWidget* control : controls) {
        if (!control)
            continue;
        if (BringToFront)
            BringToFront(control);
        else
            BringControlToFront(control);
    }
}

void BringControlToFront(GtkWidget* control)
{
    if (!GTK_IS_WIDGET(control))
        return;
    if (!gtk_widget_is_toplevel(control))
        MoveToEndOfDrawingOrder(control);
    if (!gtk_widget_get_realized(control))
        return;
    GdkWindow* window = gtk_widget_get_window(control);
    const bool ownWindow = gtk_widget_is_toplevel(control) || gtk_widget_get_has_window(control);
    if (window && ownWindow)
        gdk_window_raise(window);
}

}
