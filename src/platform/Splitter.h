#pragma once
// The platform's splitter: a thin bar with the horizontal-split cursor that the user drags
// to give the pane on its left another width.
#include "platform/GObjectPtr.h"

#include <gtk/gtk.h>

#include <functional>

namespace fab {

class TSplitter {
public:
    TSplitter();
    ~TSplitter();
    TSplitter(const TSplitter&) = delete;
    TSplitter& operator=(const TSplitter&) = delete;

    GtkWidget* Widget() const { return m_bar.get(); }

    // The pane's width when a drag begins, the most it may take, and each new width while
    // the bar is dragged.
    std::function<int()> PaneWidth;
    std::function<int()> MaxPaneWidth;
    std::function<void(int)> OnResize;

private:
    static void on_bar_realize(GtkWidget* widget, gpointer self);
    static gboolean on_bar_button_press_event(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean on_bar_motion_notify_event(GtkWidget* widget, GdkEventMotion* event, gpointer self);
    static gboolean on_bar_button_release_event(GtkWidget* widget, GdkEventButton* event, gpointer self);
    void DragTo(double xRoot);

    GObjectPtr<GtkWidget> m_bar;
    bool m_dragging = false;
    double m_startX = 0;
    int m_startWidth = 0;
};

}
