#include "engine/BrowserClasses.h"

#include "skinwin/PlacedChildren.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace fab {

namespace {

bool PlacesChildren(GtkWidget* container)
{
    return GTK_IS_FIXED(container) || GTK_IS_LAYOUT(container);
}

// What stands for the control in a container that places children: the control, or the
// child of that container that holds it; no container when nothing places it.
std::pair<GtkWidget*, GtkWidget*> DrawnChild(GtkWidget* control)
{
    GtkWidget* child = control;
    GtkWidget* container = PlacedContainer(child);
    while (container && !PlacesChildren(container)) {
        child = container;
        container = PlacedContainer(container);
    }
    return {container, child};
}

// A child put into the container directly is taken out and put back at its end; the focus
// then stays where it was.
void PutBackAtEnd(GtkWidget* child)
{
    if (IsPlacedLast(child))
        return;
    GtkWidget* toplevel = gtk_widget_get_toplevel(child);
    GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
    const bool keepFocus = focus && (focus == child || gtk_widget_is_ancestor(focus, child));
    MovePlacedToEnd(child);
    if (keepFocus)
        gtk_widget_grab_focus(focus);
}

// The window of its own that brings a control to the front; null for none.
GdkWindow* StackedWindow(GtkWidget* control)
{
    if (!GTK_IS_WIDGET(control) || !gtk_widget_get_realized(control))
        return nullptr;
    const bool ownWindow = gtk_widget_is_toplevel(control) || gtk_widget_get_has_window(control);
    return ownWindow ? gtk_widget_get_window(control) : nullptr;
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
        if (GtkWidget* control = source ? source() : nullptr)
            controls.push_back(control);
    if (!BringToFront) {
        BringControlsToFront(controls);
        return;
    }
    for (GtkWidget* control : controls)
        BringToFront(control);
}

void BringControlToFront(GtkWidget* control)
{
    BringControlsToFront({control});
}

void BringControlsToFront(const std::vector<GtkWidget*>& controls)
{
    // GTK draws the children of a container in their drawing order, whatever the stacking of
    // their windows: what stands for each control moves to the end of that order.
    std::vector<GtkWidget*> grouped;
    for (GtkWidget* control : controls) {
        if (!GTK_IS_WIDGET(control) || gtk_widget_is_toplevel(control))
            continue;
        const auto [container, child] = DrawnChild(control);
        if (!container)
            continue;
        if (gtk_widget_get_parent(child) == container) {
            PutBackAtEnd(child);
            continue;
        }
        grouped.push_back(child);
    }
    MovePlacedToEnd(grouped);
    // Then the windows, which decide where a click goes, and which a child put back has
    // made anew: each over its siblings, a top-level window among the windows on the screen.
    std::vector<GdkWindow*> children;
    for (GtkWidget* control : controls) {
        GdkWindow* window = StackedWindow(control);
        if (!window)
            continue;
        if (gtk_widget_is_toplevel(control))
            gdk_window_raise(window);
        else
            children.push_back(window);
    }
    StackWindowsOnTop(children);
}

}
