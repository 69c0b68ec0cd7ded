#pragma once
// TZForm: the drawing surface as an undecorated top-level window. Its child controls sit in
// a fixed-position container over the painted surface, which never sizes the window.
#include <gtk/gtk.h>

#include "platform/GObjectPtr.h"
#include "skinwin/ZSurface.h"

namespace fab {

class TZForm : public TZSurface {
public:
    TZForm();
    ~TZForm() override;

    GtkWidget* Widget() const { return m_window.get(); }
    GtkWindow* Window() const { return GTK_WINDOW(m_window.get()); }
    // The container of the child controls, placed by their left and top.
    GtkFixed* Client() const { return GTK_FIXED(m_client); }

    // The area that the copy to the screen leaves alone while ExcludeHole is on.
    TRect HoleRect;
    bool ExcludeHole = false;

    void Show();
    void Hide();
    bool Visible() const;
    // Sets the window region; null removes it, so the whole window shows.
    void SetWindowRegion(const cairo_region_t* region);

protected:
    void CopyBuffer(cairo_t* cr, const TRect& viewport) override;
    void NativeInvalidate() override;
    void NativeSetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void NativeSetCursor(const std::string& name) override;

private:
    static gboolean on_window_draw(GtkWidget*, cairo_t* cr, gpointer self);
    static gboolean on_window_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self);
    static gboolean on_window_button_press_event(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_window_button_release_event(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_window_motion_notify_event(GtkWidget*, GdkEventMotion* event, gpointer self);
    static gboolean on_window_crossing_event(GtkWidget*, GdkEventCrossing* event, gpointer self);
    GdkWindow* NativeWindow() const { return gtk_widget_get_window(m_window.get()); }

    GObjectPtr<GtkWidget> m_window;
    GtkWidget* m_client = nullptr;
};

}
