/*
 * Carries one WebKit download from the file chooser to a finished file, driven by signals from
 * WebKit and GTK. The request for a destination opens the chooser, its answer creates a hidden
 * partial file for WebKit to write into, and the "finished" signal moves that file to the chosen
 * name. One state value decides what a late or repeated signal may still do, so it is set before
 * the download is cancelled. The callbacks hold the object as a bare pointer, which is why the
 * destructor disconnects them before it takes anything apart.
 */
#include "platform/WebKitDownloads.h"

#include "platform/CallbackGuard.h"

#include <webkit2/webkit2.h>

#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fab {

namespace {

std::string FileUri(const std::string& path)
{
    GError* error = nullptr;
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &error));
    g_clear_error(&error);
    return uri ? uri.get() : std::string();
}

// The folder of a path without a closing slash ("." for a bare name).
std::string DirName(const std::string& path)
{
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    return folder.get();
}

std::string BaseNameOf(const std::string& path)
{
    GCharPtr name(g_path_get_basename(path.c_str()));
    return name.get();
}

// Gives the complete file its name. Without the user's agreement an existing file stays:
// the move fails instead, also where the file system knows no atomic "no replace" move.
bool MoveIntoPlace(const std::string& partial, const std::string& target, bool mayReplace)
{
    if (mayReplace)
        return g_rename(partial.c_str(), target.c_str()) == 0;
    // The check for the target and the rename are one step in the kernel, so no other program can
    // create the file in between. EINVAL and ENOSYS mean that this kind of move is not supported
    // and lead on to the fallbacks; other errors, EEXIST among them, go back to the caller in
    // errno.
    if (renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A hard link refuses an existing name in one step too. The file has both names for a moment,
    // until the partial one is dropped.
    if (link(partial.c_str(), target.c_str()) == 0) {
        g_unlink(partial.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (g_file_test(target.c_str(), G_FILE_TEST_EXISTS)) {
        // The callers take EEXIST as "this name is taken" and try another, so errno is set by hand
        // here.
        errno = EEXIST;
        return false;
    }
    return g_rename(partial.c_str(), target.c_str()) == 0;
}

// The name a further copy takes, as desktop browsers name it: "name (1).ext".
std::string NumberedName(const std::string& name, int number)
{
    // The last dot splits the name unless it is the first character: "photo.jpg" with 1 gives
    // "photo (1).jpg", "a.tar.gz" gives "a.tar (1).gz" and ".profile" gives ".profile (1)".
    const size_t dot = name.rfind('.');
    const size_t cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, cut) + " (" + std::to_string(number) + ")" + name.substr(cut);
}

// A file that took the chosen name while the transfer ran is not the one the user agreed to
// replace: the download takes the first free numbered name beside it instead.
bool MoveIntoFreePlace(const std::string& partial, const std::string& target, std::string& placed)
{
    constexpr int kMostCopies = 999;
    const std::string folder = DirName(target);
    const std::string name = BaseNameOf(target);
    for (int number = 1; number <= kMostCopies; ++number) {
        const std::string candidate = folder + "/" + NumberedName(name, number);
        if (MoveIntoPlace(partial, candidate, false)) {
            placed = candidate;
            return true;
        }
        // Another error, such as a missing permission, would meet the next names as well, so the
        // search ends. When all 999 names are taken, errno still holds EEXIST for the caller's
        // message.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

}

TDownload::TDownload(WebKitDownload* download, GtkWindow* parent, std::function<void()> done)
    : m_download(GObjectPtr<WebKitDownload>::ref(download))
    , m_parent(parent)
    , m_done(std::move(done))
{
    GObject* object = G_OBJECT(download);
    g_signal_connect(object, "decide-destination", G_CALLBACK(on_download_decide_destination), this);
    g_signal_connect(object, "notify::estimated-progress", G_CALLBACK(on_download_notify_estimated_progress), this);
    g_signal_connect(object, "failed", G_CALLBACK(on_download_failed), this);
    g_signal_connect(object, "finished", G_CALLBACK(on_download_finished), this);
}

TDownload::~TDownload()
{
    // Cancelling makes WebKit emit further signals, so the handlers go first and none of them
    // reaches a half-destroyed object.
    g_signal_handlers_disconnect_by_data(m_download.get(), this);
    // A download still waiting for its destination is cancelled as well, since nobody is left to
    // answer it.
    if (m_state == TState::Asking || m_state == TState::Running) {
        m_state = TState::Cancelled;
        webkit_download_cancel(m_download.get());
    }
    // After a successful save m_partial is empty, so this deletes the file of an unfinished
    // transfer and leaves the saved one alone.
    RemovePartial();
    if (m_chooser) {
        g_signal_handlers_disconnect_by_data(m_chooser.get(), this);
        gtk_widget_destroy(m_chooser.get());
    }
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window.get(), this);
        if (m_button)
            g_signal_handlers_disconnect_by_data(m_button, this);
        // The label, the bar and the button are children of this window and go with it, so the
        // members pointing to them hold no reference.
        gtk_widget_destroy(m_window.get());
    }
}

std::string TDownload::DownloadFolder()
{
    // The result is null where no download folder is configured, and it may name a folder deleted
    // since; both cases fall back to the home folder.
    const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (folder && g_file_test(folder, G_FILE_TEST_IS_DIR))
        return folder;
    return g_get_home_dir();
}

std::string TDownload::SafeFileName(const std::string& suggested)
{
    std::string name = suggested;
    // Separators are replaced before the leading dots and blanks are cut: "../a.txt" becomes
    // ".._a.txt" and then "_a.txt". A name such as ".profile" loses its dot and is saved as a
    // visible file.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    const size_t first = name.find_first_not_of(" .");
    if (first == std::string::npos)
        return "download";
    return name.substr(first);
}

// The transfer waits until a destination is set, so the chooser need not block the program.
void TDownload::Ask(const std::string& suggested)
{
    // Kept for the message in Fail, which may be needed before a target is chosen.
    m_name = SafeFileName(suggested);
    GtkWidget* chooser = gtk_file_chooser_dialog_new("Save File", m_parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                     GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    m_chooser = GObjectPtr<GtkWidget>::refSink(chooser);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    // Start needs a real path to put the partial file beside, which a remote place might not have.
    gtk_file_chooser_set_local_only(files, TRUE);
    gtk_file_chooser_set_current_folder(files, DownloadFolder().c_str());
    gtk_file_chooser_set_current_name(files, m_name.c_str());
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
    g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), this);
    gtk_widget_show(chooser);
}

void TDownload::Chosen(int response)
{
    // The path is read while the dialog still exists. Any response but Save, closing the dialog
    // included, leaves it null and ends in a cancelled download.
    GCharPtr file(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(m_chooser.get()))
                                                  : nullptr);
    g_signal_handlers_disconnect_by_data(m_chooser.get(), this);
    gtk_widget_destroy(m_chooser.get());
    m_chooser.reset();
    if (!file) {
        m_state = TState::Cancelled;
        webkit_download_cancel(m_download.get());
        Close();
        return;
    }
    Start(file.get());
}

void TDownload::Start(const std::string& target)
{
    m_target = target;
    // The chooser has asked before an existing file is chosen.
    m_mayReplace = g_file_test(target.c_str(), G_FILE_TEST_EXISTS);
    // The partial file lies in the target's own folder, so the final move is a rename within one
    // file system. For "/home/u/a.pdf" the pattern is "/home/u/.a.pdf.XXXXXX.part"; g_mkstemp_full
    // replaces the X's in place, so afterwards it holds the real name.
    std::string pattern = DirName(target) + "/." + BaseNameOf(target) + ".XXXXXX.part";
    const int fd = g_mkstemp_full(pattern.data(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // errno is read at once, before the calls below can change it.
        const std::string reason = std::strerror(errno);
        m_state = TState::Failed;
        webkit_download_cancel(m_download.get());
        Show("Cannot save " + BaseNameOf(target) + " in " + DirName(target) + ": " + reason, "_Close");
        return;
    }
    // The call has created the file and so reserved its name; WebKit gets the name, not this
    // descriptor.
    close(fd);
    m_partial = pattern;
    m_state = TState::Running;
    // The partial file is ours; WebKit may write into it.
    webkit_download_set_allow_overwrite(m_download.get(), TRUE);
    webkit_download_set_destination(m_download.get(), FileUri(m_partial).c_str());
    Show("Saving " + BaseNameOf(target) + "…", "_Cancel");
}

void TDownload::Progress()
{
    // Progress can be reported before Show has built the bar, or after the transfer was cancelled.
    if (m_bar && m_state == TState::Running)
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_bar), webkit_download_get_estimated_progress(m_download.get()));
}

void TDownload::Fail(const std::string& message)
{
    // The first outcome stands: an error after a save, a cancel or an earlier failure changes
    // nothing.
    if (m_state != TState::Running && m_state != TState::Asking)
        return;
    RemovePartial();
    // The chooser may still be open when the transfer fails. It has to go, since its answer would
    // start a download that has already ended.
    if (m_state == TState::Asking && m_chooser) {
        g_signal_handlers_disconnect_by_data(m_chooser.get(), this);
        gtk_widget_destroy(m_chooser.get());
        m_chooser.reset();
    }
    m_state = TState::Failed;
    Show("The download of " + (m_target.empty() ? m_name : BaseNameOf(m_target)) + " failed: " + message, "_Close");
}

// "finished" follows "failed" too; only a transfer still running has its whole file.
void TDownload::Finish()
{
    if (m_state != TState::Running)
        return;
    std::string placed = m_target;
    bool saved = MoveIntoPlace(m_partial, m_target, m_mayReplace);
    // The name was free when the user chose it, so EEXIST means that another file has taken it
    // since.
    if (!saved && errno == EEXIST && !m_mayReplace)
        saved = MoveIntoFreePlace(m_partial, m_target, placed);
    if (!saved) {
        const std::string reason = std::strerror(errno);
        RemovePartial();
        m_state = TState::Failed;
        Show("Cannot save " + BaseNameOf(m_target) + ": " + reason, "_Close");
        return;
    }
    // The file now has its final name, so the partial name is forgotten without deleting anything.
    m_partial.clear();
    m_state = TState::Saved;
    if (m_bar)
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_bar), 1.0);
    std::string text = "Saved " + BaseNameOf(placed) + " in " + DirName(placed);
    if (placed != m_target)
        text += ", since " + BaseNameOf(m_target) + " appeared there meanwhile";
    m_target = placed;
    Show(text, "_Close");
}

void TDownload::ButtonClicked()
{
    // The one button reads Cancel while the transfer runs and Close afterwards, and the state
    // tells which is meant. Setting it before the cancel makes Finish ignore the "finished" signal
    // that follows.
    if (m_state == TState::Running) {
        m_state = TState::Cancelled;
        webkit_download_cancel(m_download.get());
        RemovePartial();
    }
    Close();
}

void TDownload::Close()
{
    m_closed = true;
    // No window exists yet when the user cancels the chooser. Otherwise it is hidden, not
    // destroyed, as this may run inside a signal of the window or its button; the destructor
    // destroys it.
    if (m_window)
        gtk_widget_hide(m_window.get());
    if (m_done)
        m_done();
}

void TDownload::Show(const std::string& text, const char* button)
{
    // The window is built for the first message and then reused, so "Saving" turns into "Saved" or
    // an error in the same place.
    if (!m_window) {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        m_window = GObjectPtr<GtkWidget>::refSink(window);
        gtk_window_set_title(GTK_WINDOW(window), "Download");
        if (m_parent)
            gtk_window_set_transient_for(GTK_WINDOW(window), m_parent);
        gtk_window_set_default_size(GTK_WINDOW(window), 360, -1);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
        gtk_container_set_border_width(GTK_CONTAINER(box), 12);
        m_label = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(m_label), 0);
        gtk_label_set_line_wrap(GTK_LABEL(m_label), TRUE);
        m_bar = gtk_progress_bar_new();
        m_button = gtk_button_new_with_mnemonic("");
        gtk_widget_set_halign(m_button, GTK_ALIGN_END);
        gtk_box_pack_start(GTK_BOX(box), m_label, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), m_bar, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), m_button, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
        g_signal_connect(m_button, "clicked", G_CALLBACK(on_button_clicked), this);
        g_signal_connect(window, "delete-event", G_CALLBACK(on_window_delete_event), this);
        gtk_widget_show_all(window);
    }
    gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
    gtk_button_set_label(GTK_BUTTON(m_button), button);
    gtk_widget_grab_focus(m_button);
}

void TDownload::RemovePartial()
{
    if (!m_partial.empty())
        g_unlink(m_partial.c_str());
    m_partial.clear();
}

gboolean TDownload::on_download_decide_destination(WebKitDownload*, gchar* suggested, gpointer self)
{
    Guarded("TDownload::on_download_decide_destination", [&] {
        static_cast<TDownload*>(self)->Ask(suggested ? suggested : "");
    });
    // TRUE says that the destination is taken care of, though Start sets it later, after the
    // user's answer.
    return TRUE;
}

void TDownload::on_download_notify_estimated_progress(GObject*, GParamSpec*, gpointer self)
{
    Guarded("TDownload::on_download_notify_estimated_progress", [&] { static_cast<TDownload*>(self)->Progress(); });
}

void TDownload::on_download_failed(WebKitDownload*, GError* error, gpointer self)
{
    Guarded("TDownload::on_download_failed", [&] {
        auto* download = static_cast<TDownload*>(self);
        // A cancel comes from this class, which has already set the state, so it is not shown as a
        // failure.
        if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
            download->RemovePartial();
            return;
        }
        download->Fail(error && error->message ? error->message : "unknown error");
    });
}

void TDownload::on_download_finished(WebKitDownload*, gpointer self)
{
    Guarded("TDownload::on_download_finished", [&] { static_cast<TDownload*>(self)->Finish(); });
}

void TDownload::on_chooser_response(GtkDialog*, gint response, gpointer self)
{
    Guarded("TDownload::on_chooser_response", [&] { static_cast<TDownload*>(self)->Chosen(response); });
}

void TDownload::on_button_clicked(GtkButton*, gpointer self)
{
    Guarded("TDownload::on_button_clicked", [&] { static_cast<TDownload*>(self)->ButtonClicked(); });
}

gboolean TDownload::on_window_delete_event(GtkWidget*, GdkEvent*, gpointer self)
{
    Guarded("TDownload::on_window_delete_event", [&] { static_cast<TDownload*>(self)->ButtonClicked(); });
    // TRUE keeps GTK from destroying the window, which this object goes on using until its
    // destructor.
    return TRUE;
}

}
