#pragma once
// TZFrame: the drawing surface as a child widget with a window of its own, so that it can
// be shaped, raised and hit-tested on its parent form.
#include <gtk/gtk.h>

#include "platform/GObjectPtr.h"
#include "skinwin/ZSurface.h"

namespace fab {

class TZFrame : public TZSurface {
public:
    TZFrame();
    ~TZFrame() override;

    GtkWidget* Widget() const { return m_area.get(); }
    // Puts the frame on a container (a form's Client(), or any GtkFixed or GtkLayout) at its
    // left and top.
    void SetParent(GtkWidget* container);
    // The container the frame was put on.
    GtkWidget* Parent() const;

    void Show();
    void Hide();
    bool Visible() const;
    // Brings the frame's window in front of its siblings.
    void BringToFront();
    // Sets the frame's region; null removes it. GTK keeps it until the frame has its window.
    void SetWindowRegion(const cairo_region_t* region);

protected:
    void NativeInvalidate() override;
    void NativeSetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void NativeSetCursor(const std::string& name) override;

private:
    static gboolean on_area_draw(GtkWidget*, cairo_t* cr, gpointer self);
    static void on_area_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self);
    static gboolean on_area_button_press_event(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_area_button_release_event(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_area_motion_notify_event(GtkWidget*, GdkEventMotion* event, gpointer self);
    static gboolean on_area_crossing_event(GtkWidget*, GdkEventCrossing* event, gpointer self);
    GdkWindow* NativeWindow() const { return gtk_widget_get_window(m_area.get()); }

    GObjectPtr<GtkWidget> m_area;
    // The region last set; null when there is none. GTK does not clip a child window's
    // drawing to its shape, so the frame clips its own painting.
    CairoRegionPtr m_region;
};

}
