#include "engine/BrowserClasses.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace fab {

void SortZOrder(std::vector<TZOrderer::TPair>& pairs)
{
    // Equal values are never exchanged: of equal values the one added last ends on top.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void TZOrderer::Apply()
{
    SortZOrder(m_pairs);
    // A copy, so that a raise that reaches back into the list cannot disturb the loop.
    const std::vector<TPair> pairs = m_pairs;
    for (const auto& [z, control] : pairs) {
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
    if (!GTK_IS_WIDGET(control) || !gtk_widget_get_realized(control))
        return;
    GdkWindow* window = gtk_widget_get_window(control);
    if (!window)
        return;
    const bool ownWindow = gtk_widget_is_toplevel(control) || gtk_widget_get_has_window(control);
    if (ownWindow)
        gdk_window_raise(window);
}

}
