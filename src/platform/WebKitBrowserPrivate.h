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

// The custom scheme behind window.external.
extern const char* const kExternalScheme;

// Registers the scheme with the default web context once per process.
void EnsureExternalScheme();
// The scripts injected at document start: into every frame (window.status and a
// window.external with the frames' key), and into the top document only (with its own key).
std::string StatusScript();
std::string ExternalScript(const std::string& key, bool topDocument);
// A text as a JavaScript string literal.
std::string JsonQuote(const std::string& text);
// 128 random bits as hexadecimal digits.
std::string RandomToken();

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
