#pragma once
// A file a page offers for download, saved as a user saves it: the platform's file chooser
// asks where, proposing the server's file name in the user's download folder; a small window
// shows the transfer and lets the user cancel it. The data goes into a hidden partial file
// beside the chosen one and takes its name only when complete, so a cancelled or failed
// download leaves nothing, and a file is replaced only when the user agreed to it.
#include "platform/GObjectPtr.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>

typedef struct _WebKitDownload WebKitDownload;

namespace fab {

class TDownload {
public:
    enum class TState { Asking, Running, Saved, Failed, Cancelled };

    // done is told once the user has closed the download's last window; it must not destroy
    // the download from inside the call.
    TDownload(WebKitDownload* download, GtkWindow* parent, std::function<void()> done);
    ~TDownload();
    TDownload(const TDownload&) = delete;
    TDownload& operator=(const TDownload&) = delete;

    TState State() const { return m_state; }
    // True once the user has closed it: its owner may let it go.
    bool Closed() const { return m_closed; }
    // Where the file is saved, once the user has chosen.
    const std::string& Target() const { return m_target; }

    // The folder the chooser starts in: the user's download folder, else the home folder.
    static std::string DownloadFolder();
    // A server's file name as a plain name in a folder: no folders, never empty.
    static std::string SafeFileName(const std::string& suggested);

private:
    void Ask(const std::string& suggested);
    void Chosen(int response);
    void Start(const std::string& target);
    void Progress();
    void Fail(const std::string& message);
    void Finish();
    void ButtonClicked();
    void Show(const std::string& text, const char* button);
    void RemovePartial();
    void Close();

    static gboolean on_download_decide_destination(WebKitDownload*, gchar* suggested, gpointer self);
    static void on_download_notify_estimated_progress(GObject*, GParamSpec*, gpointer self);
    static void on_download_failed(WebKitDownload*, GError* error, gpointer self);
    static void on_download_finished(WebKitDownload*, gpointer self);
    static void on_chooser_response(GtkDialog*, gint response, gpointer self);
    static void on_button_clicked(GtkButton*, gpointer self);
    static gboolean on_window_delete_event(GtkWidget*, GdkEvent*, gpointer self);

    GObjectPtr<WebKitDownload> m_download;
    GtkWindow* m_parent;
    std::function<void()> m_done;
    GObjectPtr<GtkWidget> m_chooser;
    GObjectPtr<GtkWidget> m_window;
    GtkWidget* m_label = nullptr;
    GtkWidget* m_bar = nullptr;
    GtkWidget* m_button = nullptr;
    std::string m_name;
    std::string m_target;
    std::string m_partial;
    bool m_mayReplace = false;
    TState m_state = TState::Asking;
    bool m_closed = false;
};

}
