// The plain window that takes a page's new window when no handler answers the request.
#include "platform/WebKitBrowser.h"
#include "platform/WebKitBrowserPrivate.h"
#include "platform/Monitor.h"

#include <webkit2/webkit2.h>

namespace fab {

// A popup is closed from its own signal handlers; it is freed later, from the main loop.
TPopupWindow::TPopupWindow(TSettingsStore* settings, WebKitBrowser& opener)
    : m_window(GObjectPtr<GtkWidget>::refSink(gtk_window_new(GTK_WINDOW_TOPLEVEL)))
    , m_browser(std::make_unique<WebKitBrowser>(settings, WebKitBrowser::Related{opener.View()}))
{
    // This size stays when the page asks for none, since Show resizes only for a positive width
    // and height.
    gtk_window_set_default_size(GTK_WINDOW(m_window.get()), 800, 600);
    gtk_container_add(GTK_CONTAINER(m_window.get()), m_browser->Widget());
    g_signal_connect(m_window.get(), "delete-event", G_CALLBACK(on_window_delete_event), this);
    m_browser->OnTitleChange = [this](const std::string& title) {
        gtk_window_set_title(GTK_WINDOW(m_window.get()), title.c_str());
    };
    // The window stays hidden until the browser's ReadyToShow runs this, when the page's geometry
    // can be read.
    m_browser->m_readyToShow = [this] { Show(); };
    WebKitBrowser* openerPtr = &opener;
    // This runs inside the browser that the popup owns, so it only hides and marks the window; the
    // opener's scheduled prune comes later.
    m_browser->OnWindowClosing = [this, openerPtr] {
        CloseWindow();
        openerPtr->SchedulePrune();
    };
}

TPopupWindow::~TPopupWindow()
{
    // Signals go first, so that nothing calls back into a half-destroyed popup. The browser goes
    // before its window, and m_window's own reference keeps the widget valid until the destroy
    // call.
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
    m_browser.reset();
    gtk_widget_destroy(m_window.get());
}

void TPopupWindow::Show()
{
    GdkRectangle r{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(m_browser->View()), &r);
    // The geometry is moved and sized to fit the work area before use; without a known monitor
    // area it is used as reported.
    if (const auto area = PrimaryMonitorArea(m_window.get(), true)) {
        TWindowFeatures asked;
        asked.Left = r.x;
        asked.Top = r.y;
        asked.Width = r.width;
        asked.Height = r.height;
        KeepInside(asked, TArea{area->x, area->y, area->width, area->height});
        r = GdkRectangle{*asked.Left, *asked.Top, *asked.Width, *asked.Height};
    }
    if (r.width > 0 && r.height > 0)
        gtk_window_resize(GTK_WINDOW(m_window.get()), r.width, r.height);
    // A position of 0, 0 counts as none asked, which leaves the placing to the window manager.
    if (r.x != 0 || r.y != 0)
        gtk_window_move(GTK_WINDOW(m_window.get()), r.x, r.y);
    gtk_widget_show_all(m_window.get());
}

void TPopupWindow::CloseWindow()
{
    m_closed = true;
    gtk_widget_hide(m_window.get());
}

gboolean TPopupWindow::on_window_delete_event(GtkWidget*, GdkEvent*, gpointer self)
{
    Guarded("TPopupWindow::on_window_delete_event", [&] { static_cast<TPopupWindow*>(self)->m_browser->Close(); });
    // TRUE stops GTK from destroying the window on its own; the popup's destructor does that.
    return TRUE;
}

}
