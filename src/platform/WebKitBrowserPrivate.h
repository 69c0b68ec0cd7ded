#pragma once
// Pieces shared by the files of WebKitBrowser; not for use outside this layer.
#include "platform/CallbackGuard.h"
#include "platform/GObjectPtr.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace fab {

class WebKitBrowser;
class TSettingsStore;

// Connects the program's channel to its web processes with the browsers, once per process.
void EnsurePageChannel();
// The script injected at document start into every frame: it reports window.status.
std::string StatusScript();
// A text as a JavaScript string literal.
std::string JsonQuote(const std::string& text);

// A plain browser window for a new-window request that no handler answered.
class TPopupWindow {
public:
    TPopupWindow(TSettingsStore* settings, WebKitBrowser& opener);
    ~TPopupWindow();
    TPopupWindow(const TPopupWindow&) = delete;
    TPopupWindow& operator=(const TPopupWindow&) = delete;

    WebKitBrowser& Browser() { return *m_browser; }
    GtkWidget* Window() const { return m_window.get(); }
    bool Closed() const { return m_closed; }

private:
    void Show();
    void CloseWindow();
    static gboolean on_window_delete_event(GtkWidget*, GdkEvent*, gpointer self);

    GObjectPtr<GtkWidget> m_window;
    std::unique_ptr<WebKitBrowser> m_browser;
    bool m_closed = false;
};

}
