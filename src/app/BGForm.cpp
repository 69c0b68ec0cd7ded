/*
 * Keeps one undecorated GTK window that fills the primary monitor with a single colour. ShowBehind
 * stores the colour, sizes and shows the window and asks for a redraw; GTK then calls the draw
 * handler, which paints from the stored colour. The handler holds a plain pointer to the form, so
 * the destructor disconnects it first.
 */
#include "app/BGForm.h"

#include "platform/CallbackGuard.h"
#include "platform/Monitor.h"

namespace fab {

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128/255 (about 0.5) and blue 1.
GdkRGBA RgbaFromColor(int32_t color)
{
    const auto value = static_cast<uint32_t>(color);
    return GdkRGBA{(value & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, ((value >> 16) & 0xFF) / 255.0, 1.0};
}

TBGForm::TBGForm()
    : m_window(GObjectPtr<GtkWidget>::refSink(gtk_window_new(GTK_WINDOW_TOPLEVEL)))
{
    GtkWindow* window = GTK_WINDOW(m_window.get());
    gtk_window_set_title(window, "BGForm");
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_widget_set_app_paintable(m_window.get(), TRUE);
    // It takes no input: clicks on it reach nothing of ours.
    gtk_widget_set_sensitive(m_window.get(), FALSE);
    m_drawHandler = g_signal_connect(m_window.get(), "draw", G_CALLBACK(on_window_draw), this);
}

TBGForm::~TBGForm()
{
    g_signal_handler_disconnect(m_window.get(), m_drawHandler);
    // GTK keeps its own reference to a toplevel window, so dropping ours alone would not close it.
    gtk_widget_destroy(m_window.get());
}

bool TBGForm::IsVisible() const
{
    return gtk_widget_get_visible(m_window.get());
}

void TBGForm::ShowBehind(int32_t color)
{
    m_color = RgbaFromColor(color);
    CoverScreen();
    GtkWindow* window = GTK_WINDOW(m_window.get());
    gtk_window_set_keep_below(window, TRUE);
    gtk_window_maximize(window);
    gtk_widget_show(m_window.get());
    // The native window exists only once the widget is realized, so lowering comes after the show.
    if (GdkWindow* native = gtk_widget_get_window(m_window.get()))
        gdk_window_lower(native);
    // Showing a form that is already visible draws nothing, so a changed colour needs this.
    gtk_widget_queue_draw(m_window.get());
}

void TBGForm::CoverScreen()
{
    // Without a window manager maximizing does nothing, so the form also takes the size of
    // the monitor it stands on.
    const auto area = PrimaryMonitorArea(m_window.get());
    if (!area)
        return;
    GtkWindow* window = GTK_WINDOW(m_window.get());
    gtk_window_move(window, area->x, area->y);
    gtk_window_resize(window, area->width, area->height);
}

gboolean TBGForm::on_window_draw(GtkWidget*, cairo_t* cr, gpointer self)
{
    Guarded("TBGForm::on_window_draw", [&] { static_cast<TBGForm*>(self)->Draw(cr); });
    // TRUE ends the signal's emission, so GTK's own drawing does not follow.
    return TRUE;
}

void TBGForm::Draw(cairo_t* cr) const
{
    gdk_cairo_set_source_rgba(cr, &m_color);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
}

}
