#pragma once
// TNativeSurface: the drawing surface on a GTK widget of its own, which it shows, hides,
// repaints and gives the cursor, and whose pointer events it takes as mouse input. TZForm
// makes the widget a top-level window, TZFrame a child widget.
#include <gtk/gtk.h>

#include "platform/GObjectPtr.h"
#include "skinwin/ZSurface.h"

namespace fab {

class TNativeSurface : public TZSurface {
public:
    ~TNativeSurface() override;

    GtkWidget* Widget() const { return m_widget.get(); }

    void Show();
    void Hide();
    bool Visible() const;
    // Brings the surface's window in front of its siblings: a form in front of the other
    // top-level windows, a frame in front of the other children of its parent.
    void BringToFront();

protected:
    // Takes the widget and forwards its pointer events; the derived class connects the
    // paint and size signals, which differ between a window and a child.
    explicit TNativeSurface(GObjectPtr<GtkWidget> widget);

    void NativeInvalidate() override;
    void NativeSetCursor(const std::string& name) override;
    GdkWindow* NativeWindow() const { return gtk_widget_get_window(m_widget.get()); }

private:
    GObjectPtr<GtkWidget> m_widget;
};

}
