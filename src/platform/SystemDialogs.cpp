#include "platform/SystemDialogs.h"

#include "platform/CallbackGuard.h"
#include "platform/DialogPtr.h"
#include "platform/GObjectPtr.h"
#include "platform/SettingsStore.h"

#include <gtk/gtk.h>

#include <memory>
#include <optional>

namespace fab {

namespace {

std::optional<std::string> ChosenFile(GtkWidget* chooser)
{
    // Anything but the accept button, including the delete event from EndRunningDialogs, counts as
    // no choice.
    if (gtk_dialog_run(GTK_DIALOG(chooser)) != GTK_RESPONSE_ACCEPT)
        return std::nullopt;
    GCharPtr name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)));
    // GTK gives no name when the selection has no local path.
    if (!name)
        return std::nullopt;
    return std::string(name.get());
}

// Puts the caption in column 0 and the value in column 1, which takes the spare width. Returns the
// value so that callers can create and keep a widget in one expression.
GtkWidget* AddRow(GtkGrid* grid, int row, const std::string& label, GtkWidget* value)
{
    GtkWidget* caption = gtk_label_new(label.c_str());
    gtk_widget_set_halign(caption, GTK_ALIGN_START);
    gtk_grid_attach(grid, caption, 0, row, 1, 1);
    gtk_widget_set_hexpand(value, TRUE);
    gtk_grid_attach(grid, value, 1, row, 1, 1);
    return value;
}

// The dialog's content area takes ownership of the grid, so the returned pointer is good only
// while the dialog exists.
GtkGrid* ContentGrid(GtkWidget* dialog)
{
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid, TRUE, TRUE, 0);
    return GTK_GRID(grid);
}

// The state of an open find dialog; it lives as long as the dialog.
struct FindDialog {
    std::function<void(const std::string&, bool, bool)> search;
    // These widgets belong to the dialog; the pointers are only borrowed.
    GtkWidget* entry = nullptr;
    GtkWidget* matchCase = nullptr;
    GtkWidget* backwards = nullptr;
};

void on_find_dialog_response(GtkDialog* dialog, gint response, gpointer data)
{
    Guarded("on_find_dialog_response", [&] {
        auto* find = static_cast<FindDialog*>(data);
        if (response != GTK_RESPONSE_OK) {
            gtk_widget_destroy(GTK_WIDGET(dialog));
            return;
        }
        const gchar* text = gtk_entry_get_text(GTK_ENTRY(find->entry));
        if (text && *text)
            find->search(text, gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(find->matchCase)),
                         gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(find->backwards)));
    });
}

void on_find_dialog_destroy(gpointer data, GClosure*)
{
    // GLib calls this when the response handler is released, whether the dialog was closed by the
    // user or destroyed with its parent.
    std::unique_ptr<FindDialog> owned(static_cast<FindDialog*>(data));
}

}

std::vector<std::pair<std::string, std::vector<std::string>>> OpenDialogFilters()
{
    // A file passes a filter when one of its patterns matches. "*.*" needs a dot in the name, so
    // "*" is there for names without one.
    return {
        {"HTML-files", {"*.htm", "*.html"}},
        {"Text-files", {"*.txt"}},
        {"JPEG-files", {"*.jpg", "*.jpeg"}},
        {"GIF-files", {"*.gif"}},
        {"PNG-files", {"*.PNG"}},
        {"All files", {"*.*", "*"}},
    };
}

std::optional<std::string> RunOpenFileDialog(GtkWindow* parent)
{
    DialogPtr chooser(gtk_file_chooser_dialog_new("Open", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr));
    for (const auto& [name, patterns] : OpenDialogFilters()) {
        // The new filter has a floating reference, which the chooser takes over when it is added.
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, name.c_str());
        for (const auto& pattern : patterns) {
            // The patterns were made for a file system that ignores case.
            GCharPtr lower(g_ascii_strdown(pattern.c_str(), -1));
            // GTK matches these patterns with regard to case, so "*.PNG" is added as both "*.png"
            // and "*.PNG".
            GCharPtr upper(g_ascii_strup(pattern.c_str(), -1));
            gtk_file_filter_add_pattern(filter, lower.get());
            gtk_file_filter_add_pattern(filter, upper.get());
        }
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser.get()), filter);
    }
    // The search for a dot starts after the last slash, so dots in folder names don't count:
    // "/home/a.b/page" becomes "/home/a.b/page.htm". If a file called "page" exists there, the
    // name stays as it is.
    auto chosen = ChosenFile(chooser.get());
    // A name typed without an extension gets the default one.
    if (chosen && chosen->find('.', chosen->find_last_of('/') + 1) == std::string::npos
        && !g_file_test(chosen->c_str(), G_FILE_TEST_EXISTS))
        *chosen += ".htm";
    return chosen;
}

std::optional<std::string> RunSavePageDialog(GtkWindow* parent, const std::string& suggestedName)
{
    DialogPtr chooser(gtk_file_chooser_dialog_new("Save as", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr));
    // GTK asks about replacing an existing file inside the dialog, before it accepts, so a
    // returned name has already been confirmed. Nothing is written here.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser.get()), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser.get()), suggestedName.c_str());
    return ChosenFile(chooser.get());
}

void ShowFindDialog(GtkWindow* parent, std::function<void(const std::string&, bool, bool)> search)
{
    // Not modal, so the user can go on working in the page; it is destroyed together with its
    // parent window.
    GtkWidget* dialog = gtk_dialog_new_with_buttons("Find", parent, GTK_DIALOG_DESTROY_WITH_PARENT, "_Close",
                                                    GTK_RESPONSE_CLOSE, "_Find Next", GTK_RESPONSE_OK, nullptr);
    auto find = std::make_unique<FindDialog>();
    find->search = std::move(search);
    GtkGrid* grid = ContentGrid(dialog);
    find->entry = AddRow(grid, 0, "Find what:", gtk_entry_new());
    // Enter in the text field triggers the default response, which is set to Find Next below.
    gtk_entry_set_activates_default(GTK_ENTRY(find->entry), TRUE);
    find->matchCase = gtk_check_button_new_with_mnemonic("Match _case");
    gtk_grid_attach(grid, find->matchCase, 1, 1, 1, 1);
    find->backwards = gtk_check_button_new_with_mnemonic("Search _up");
    gtk_grid_attach(grid, find->backwards, 1, 2, 1, 1);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    // Ownership of the state passes to the signal connection here, and on_find_dialog_destroy
    // frees it. Until this point the unique_ptr would free it if something threw.
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_find_dialog_response), find.release(),
                          on_find_dialog_destroy, GConnectFlags(0));
    gtk_widget_show_all(dialog);
}

void ShowPropertiesDialog(GtkWindow* parent, const std::vector<std::pair<std::string, std::string>>& rows)
{
    DialogPtr dialog(gtk_dialog_new_with_buttons("Properties", parent, GTK_DIALOG_MODAL, "_OK", GTK_RESPONSE_OK, nullptr));
    GtkGrid* grid = ContentGrid(dialog.get());
    int row = 0;
    for (const auto& [label, value] : rows) {
        GtkWidget* text = gtk_label_new(value.c_str());
        // Lets the user select and copy a value, such as an address.
        gtk_label_set_selectable(GTK_LABEL(text), TRUE);
        gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
        // Breaks inside a word when needed, since a long address may have no blanks to wrap at.
        gtk_label_set_line_wrap_mode(GTK_LABEL(text), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
        gtk_widget_set_halign(text, GTK_ALIGN_START);
        AddRow(grid, row++, label, text);
    }
    gtk_widget_show_all(dialog.get());
    gtk_dialog_run(GTK_DIALOG(dialog.get()));
}

void ShowOptionsDialog(GtkWindow* parent, TSettingsStore* program)
{
    // Holds the browser's settings for the whole function, because the settings pointer below
    // points into this object.
    std::optional<TSettingsStore> browser;
    if (program)
        browser = program->Browser();
    TSettingsStore* settings = browser ? &*browser : nullptr;
    DialogPtr dialog(gtk_dialog_new_with_buttons("Options", parent, GTK_DIALOG_MODAL, "_Cancel", GTK_RESPONSE_CANCEL,
                                                 "_OK", GTK_RESPONSE_OK, nullptr));
    GtkGrid* grid = ContentGrid(dialog.get());
    GtkWidget* start = AddRow(grid, 0, "Start page:", gtk_entry_new());
    GtkWidget* search = AddRow(grid, 1, "Search page:", gtk_entry_new());
    gtk_entry_set_width_chars(GTK_ENTRY(start), 50);
    if (settings) {
        gtk_entry_set_text(GTK_ENTRY(start), settings->ReadOr("Start Page", "").c_str());
        gtk_entry_set_text(GTK_ENTRY(search), settings->ReadOr("Search Page", "").c_str());
    } else {
        // Without a store the dialog still opens, but its fields are greyed out and OK saves
        // nothing.
        gtk_widget_set_sensitive(start, FALSE);
        gtk_widget_set_sensitive(search, FALSE);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_OK);
    gtk_widget_show_all(dialog.get());
    // Both values are written only on OK; every other way out leaves the store unchanged. The
    // entries are read while the dialog still exists, as DialogPtr destroys it on return.
    if (gtk_dialog_run(GTK_DIALOG(dialog.get())) != GTK_RESPONSE_OK || !settings)
        return;
    settings->Write("Start Page", gtk_entry_get_text(GTK_ENTRY(start)));
    settings->Write("Search Page", gtk_entry_get_text(GTK_ENTRY(search)));
}

void EndRunningDialogs()
{
    // Held while the responses run, since a dialog's owner may destroy it in between.
    std::vector<GObjectPtr<GtkWidget>> dialogs;
    const GListPtr windows(gtk_window_list_toplevels());
    for (GList* l = windows.get(); l; l = l->next) {
        if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
            dialogs.push_back(GObjectPtr<GtkWidget>::ref(GTK_WIDGET(l->data)));
    }
    for (const auto& dialog : dialogs)
        gtk_dialog_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_DELETE_EVENT);
}

}
