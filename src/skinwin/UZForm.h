#pragma once
// TZForm: the drawing surface as an undecorated top-level window. Its child controls sit in
// a fixed-position container over the painted surface, which never sizes the window.
#include "skinwin/NativeSurface.h"

namespace fab {

class TZForm : public TNativeSurface {
public:
    TZForm();

    GtkWindow* Window() const { return GTK_WINDOW(Widget()); }
    // The container of the child controls, placed by their left and top.
    GtkFixed* Client() const { return GTK_FIXED(m_client); }

    // The area that the copy to the screen leaves alone while ExcludeHole is on.
    TRect HoleRect;
    bool ExcludeHole = false;

    // Sets the window region; null removes it, so the whole window shows.
    void SetWindowRegion(const cairo_region_t* region);

protected:
    void CopyBuffer(cairo_t* cr, const TRect& viewport) override;
    void NativeSetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

private:
    static gboolean on_window_draw(GtkWidget*, cairo_t* cr, gpointer self);
    static gboolean on_window_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self);

    GtkWidget* m_client = nullptr;
};

}
