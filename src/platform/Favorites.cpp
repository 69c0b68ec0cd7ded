#include "platform/Favorites.h"

#include "platform/CallbackGuard.h"
#include "platform/DialogPtr.h"
#include "platform/PlainText.h"
#include "platform/WebBrowser.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace fab {

namespace {

// The order must match the column types given to gtk_tree_store_new, and kColumns is their count.
// kPath is never displayed; SelectedPath reads it back.
enum Column { kName, kUrl, kPath, kColumns };
// Folders nest; a link cycle must not make the listing endless.
constexpr int kMaxDepth = 16;

// The name must be longer than the extension, so a file called just ".url" does not count. Callers
// rely on this when they cut the last four characters off.
bool EndsWithUrl(const std::string& name)
{
    return name.size() > 4 && g_ascii_strcasecmp(name.c_str() + name.size() - 4, ".url") == 0;
}

std::string Joined(const std::string& folder, const std::string& name)
{
    GCharPtr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
    return path.get();
}

// Writes a new file and fails when the name exists, so no favourite is overwritten.
bool CreateExclusive(const std::string& fileName, const std::string& bytes)
{
    // O_EXCL makes the test for the name and the creation one step, so two programs adding the
    // same title cannot both get the file. Only a taken name returns false; other failures throw.
    int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw std::runtime_error("Cannot write " + fileName + ": " + std::strerror(errno));
    }
    ssize_t written = write(fd, bytes.data(), bytes.size());
    close(fd);
    if (written != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("Cannot write " + fileName);
    return true;
}

std::string ShortcutText(const std::string& url)
{
    // A line break would end the URL line early, and the rest would be read back as further keys
    // or sections.
    if (url.find_first_of("\r\n") != std::string::npos)
        throw std::runtime_error("An address cannot hold a line break");
    return "[InternetShortcut]\r\nURL=" + url + "\r\n";
}

}

std::string FavoritesFolder()
{
    GCharPtr path(g_build_filename(g_get_user_data_dir(), "Corvandel", "Favorites", nullptr));
    return path.get();
}

std::string ReadInternetShortcut(const std::string& fileName)
{
    gchar* data = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(fileName.c_str(), &data, &length, nullptr))
        throw std::runtime_error("Cannot read " + fileName);
    GCharPtr owned(data);
    std::string text(data, length);
    bool inSection = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = Trimmed(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start), " \t\r");
        if (!line.empty() && line[0] == '[')
            inSection = g_ascii_strcasecmp(line.c_str(), "[InternetShortcut]") == 0;
        else if (inSection && line.size() > 4 && g_ascii_strncasecmp(line.c_str(), "URL=", 4) == 0)
            return line.substr(4);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    throw std::runtime_error(fileName + " holds no address");
}

// Replaces an existing file of that name, unlike CreateExclusive.
void WriteInternetShortcut(const std::string& fileName, const std::string& url)
{
    std::string text = ShortcutText(url);
    GError* error = nullptr;
    if (!g_file_set_contents(fileName.c_str(), text.data(), static_cast<gssize>(text.size()), &error)) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("Cannot write " + fileName + ": " + message);
    }
}

// Makes one path component out of any title: "a/b: c?" becomes "a_b_ c_". The result is never
// empty and never "." or "..", because dots and spaces are trimmed from both ends and an empty
// rest becomes "Untitled".
std::string FavoriteFileName(const std::string& title)
{
    GCharPtr valid(g_utf8_make_valid(title.c_str(), static_cast<gssize>(title.size())));
    std::string name;
    for (const char* p = valid.get(); *p; p = g_utf8_next_char(p)) {
        // The test for c < 0x80 must come before strchr, which narrows its argument to a char:
        // U+012F would become 0x2F and be taken for a slash.
        gunichar c = g_utf8_get_char(p);
        // The characters a Windows file name cannot hold, so the folder stays portable.
        if (c < 0x20 || c == 0x7F || (c < 0x80 && std::strchr("\\/:*?\"<>|", static_cast<int>(c))))
            name += '_';
        else
            name.append(p, g_utf8_next_char(p) - p);
        // The limit counts bytes but is tested after whole characters, so a name stops at 201 to
        // 204 bytes and is never split inside one. That leaves room for a suffix such as "
        // (999).url" within the usual limit of 255 bytes.
        if (name.size() > 200)
            break;
    }
    size_t first = name.find_first_not_of(" .");
    size_t last = name.find_last_not_of(" .");
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    return name.empty() ? "Untitled" : name;
}

std::string AddFavorite(const std::string& folder, const std::string& title, const std::string& url)
{
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        throw std::runtime_error("Cannot make the folder " + folder + ": " + std::strerror(errno));
    const std::string base = FavoriteFileName(title);
    // Built before the loop, so an address with a line break throws before any file is created.
    const std::string text = ShortcutText(url);
    // A taken name gets a number: "News.url", then "News (2).url", up to "News (999).url". Trying
    // to create each one, instead of listing the folder first, leaves no gap in which another
    // program could take the name.
    for (int n = 1; n < 1000; ++n) {
        std::string name = n == 1 ? base + ".url" : base + " (" + std::to_string(n) + ").url";
        std::string path = Joined(folder, name);
        if (CreateExclusive(path, text))
            return path;
    }
    throw std::runtime_error("Too many favourites named " + base);
}

std::vector<TFavorite> ListFavorites(const std::string& folder)
{
    std::vector<TFavorite> entries;
    GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (!dir)
        return entries;
    while (const gchar* name = g_dir_read_name(dir)) {
        std::string path = Joined(folder, name);
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
            entries.push_back({name, path, {}, true});
        } else if (EndsWithUrl(name)) {
            try {
                entries.push_back({std::string(name, std::strlen(name) - 4), path, ReadInternetShortcut(path), false});
            } catch (const std::exception&) {
                LogDroppedError("ListFavorites");
            }
        }
    }
    g_dir_close(dir);
    std::stable_sort(entries.begin(), entries.end(), [](const TFavorite& a, const TFavorite& b) {
        if (a.IsFolder != b.IsFolder)
            return a.IsFolder;
        return CaseFolded(a.Name) < CaseFolded(b.Name);
    });
    return entries;
}

TFavoritesPane::TFavoritesPane(std::string folder)
    : m_folder(std::move(folder))
    , m_scroller(GObjectPtr<GtkWidget>::refSink(gtk_scrolled_window_new(nullptr, nullptr)))
    , m_store(gtk_tree_store_new(kColumns, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING))
{
    m_tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m_store.get()));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(m_tree), FALSE);
    gtk_tree_view_set_activate_on_single_click(GTK_TREE_VIEW(m_tree), TRUE);
    gtk_tree_view_set_hover_selection(GTK_TREE_VIEW(m_tree), TRUE);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(m_tree), -1, "Name", gtk_cell_renderer_text_new(),
                                                "text", kName, nullptr);
    gtk_tree_view_set_tooltip_column(GTK_TREE_VIEW(m_tree), kUrl);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m_scroller.get()), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(m_scroller.get()), m_tree);
    g_signal_connect(m_tree, "row-activated", G_CALLBACK(on_tree_view_row_activated), this);
    gtk_widget_show_all(m_scroller.get());
    Reload();
}

TFavoritesPane::~TFavoritesPane()
{
    // m_tree is a child of the scroller, so its handler has to be cut before the scroller is
    // destroyed.
    g_signal_handlers_disconnect_by_data(m_tree, this);
    gtk_widget_destroy(m_scroller.get());
}

// Clearing the store also drops the selection and the expanded state of the rows, so SelectedPath
// has to be asked before this call.
void TFavoritesPane::Reload()
{
    gtk_tree_store_clear(m_store.get());
    Fill(nullptr, m_folder, 0);
}

// Adds the entries of one folder below parent, or at the top level when parent is null. A tree
// store's iterators stay valid while rows are added, so &row can serve as the parent during the
// recursion. Depths 0 to 15 are listed, which bounds a link back to its own parent.
void TFavoritesPane::Fill(GtkTreeIter* parent, const std::string& folder, int depth)
{
    if (depth >= kMaxDepth)
        return;
    for (const TFavorite& entry : ListFavorites(folder)) {
        GtkTreeIter row;
        gtk_tree_store_append(m_store.get(), &row, parent);
        gtk_tree_store_set(m_store.get(), &row, kName, entry.Name.c_str(), kUrl, entry.Url.c_str(), kPath,
                           entry.Path.c_str(), -1);
        if (entry.IsFolder)
            Fill(&row, entry.Path, depth + 1);
    }
}

// The row path is GTK's text form: "2:0" is the first child of the third top-level row. A path
// that no longer names a row is ignored.
void TFavoritesPane::Activate(const std::string& rowPath)
{
    GtkTreeIter row;
    if (!gtk_tree_model_get_iter_from_string(GTK_TREE_MODEL(m_store.get()), &row, rowPath.c_str()))
        return;
    gchar* url = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(m_store.get()), &row, kUrl, &url, -1);
    GCharPtr owned(url);
    // Fill stores an empty address for a folder, and ReadInternetShortcut does not return an empty
    // one, so this test tells folders from shortcuts. A folder row opens or closes instead of
    // navigating.
    if (!url || !*url) {
        GtkTreePath* path = gtk_tree_path_new_from_string(rowPath.c_str());
        if (gtk_tree_view_row_expanded(GTK_TREE_VIEW(m_tree), path))
            gtk_tree_view_collapse_row(GTK_TREE_VIEW(m_tree), path);
        else
            gtk_tree_view_expand_row(GTK_TREE_VIEW(m_tree), path, FALSE);
        gtk_tree_path_free(path);
        return;
    }
    const std::string address = url;
    if (Browser)
        Browser->Navigate(address);
    if (OnOpen)
        OnOpen(address);
}

void TFavoritesPane::on_tree_view_row_activated(GtkWidget*, void* path, void*, gpointer self)
{
    Guarded("TFavoritesPane::on_tree_view_row_activated", [&] {
        GCharPtr text(gtk_tree_path_to_string(static_cast<GtkTreePath*>(path)));
        static_cast<TFavoritesPane*>(self)->Activate(text.get());
    });
}

std::string TFavoritesPane::SelectedPath() const
{
    GtkTreeModel* model = nullptr;
    GtkTreeIter row;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(m_tree)), &model, &row))
        return {};
    gchar* path = nullptr;
    gtk_tree_model_get(model, &row, kPath, &path, -1);
    // Frees the string that gtk_tree_model_get allocated, after the return value has been built
    // from it.
    GCharPtr owned(path);
    return path ? path : "";
}

namespace {

// Appends to the combo box and to paths in step, so position i in the box names the folder
// paths[i]. Nothing may be added to one without the other. The folder itself comes before its
// subfolders, with labels such as "Favorites / News / Local".
void AddFolders(GtkComboBoxText* combo, std::vector<std::string>& paths, const std::string& folder,
                const std::string& label, int depth)
{
    gtk_combo_box_text_append_text(combo, label.c_str());
    paths.push_back(folder);
    if (depth >= kMaxDepth)
        return;
    for (const TFavorite& entry : ListFavorites(folder)) {
        if (entry.IsFolder)
            AddFolders(combo, paths, entry.Path, label + " / " + entry.Name, depth + 1);
    }
}

// Asks for one line of text; nothing when the user cancels or leaves it empty.
std::string AskText(GtkWindow* parent, const std::string& title, const std::string& initial)
{
    DialogPtr dialog(gtk_dialog_new_with_buttons(title.c_str(), parent, GTK_DIALOG_MODAL, "_Cancel",
                                                 GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr));
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), initial.c_str());
    // Together with the default response set below, this makes Enter in the field act as OK.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_container_set_border_width(GTK_CONTAINER(entry), 6);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog.get()))), entry, TRUE, TRUE, 0);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_OK);
    gtk_widget_show_all(dialog.get());
    if (gtk_dialog_run(GTK_DIALOG(dialog.get())) != GTK_RESPONSE_OK)
        return {};
    // The returned string is built before the dialog guard destroys the entry that owns the text.
    return gtk_entry_get_text(GTK_ENTRY(entry));
}

void ShowProblem(GtkWindow* parent, const std::string& text)
{
    // The text goes in as an argument to "%s", so a percent sign in it is not taken for a format.
    DialogPtr box(gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", text.c_str()));
    gtk_dialog_run(GTK_DIALOG(box.get()));
}

// GTK's own response ids are negative, so these positive ones cannot collide with them.
enum OrganizeResponse { kNewFolder = 1, kRename, kDelete };

// Carries out one button press on disk and reports a failed disk operation in a message box.
// Selected may be empty, in which case only a new folder can be made.
void OrganizeStep(GtkWindow* parent, int response, const std::string& root, const std::string& selected)
{
    // A new folder goes into the selected folder. With a shortcut selected, even one deep in the
    // tree, or with nothing selected, it goes into the root.
    std::string folder = selected.empty() || !g_file_test(selected.c_str(), G_FILE_TEST_IS_DIR) ? root : selected;
    if (response == kNewFolder) {
        std::string name = AskText(parent, "New Folder", "New Folder");
        // g_mkdir_with_parents also succeeds when the folder is already there, so entering an
        // existing name shows no message.
        if (!name.empty() && g_mkdir_with_parents(Joined(folder, FavoriteFileName(name)).c_str(), 0700) != 0)
            ShowProblem(parent, "The folder cannot be made.");
        return;
    }
    if (selected.empty())
        return;
    bool isFolder = g_file_test(selected.c_str(), G_FILE_TEST_IS_DIR);
    if (response == kRename) {
        GCharPtr base(g_path_get_basename(selected.c_str()));
        std::string current = base.get();
        // The extension is hidden from the user here and put back when the target name is built,
        // so a rename keeps a shortcut a .url file.
        if (!isFolder && EndsWithUrl(current))
            current.resize(current.size() - 4);
        std::string name = AskText(parent, "Rename", current);
        if (name.empty())
            return;
        GCharPtr dir(g_path_get_dirname(selected.c_str()));
        std::string target = Joined(dir.get(), FavoriteFileName(name) + (isFolder ? "" : ".url"));
        // A rename would silently replace an existing file, so a taken name is refused first.
        if (g_file_test(target.c_str(), G_FILE_TEST_EXISTS) || g_rename(selected.c_str(), target.c_str()) != 0)
            ShowProblem(parent, "The entry cannot be renamed to that name.");
    } else if (response == kDelete) {
        // Folders go only when empty, so one click never removes a whole tree.
        if (g_remove(selected.c_str()) != 0)
            ShowProblem(parent, isFolder ? "Only an empty folder can be deleted." : "The entry cannot be deleted.");
    }
}

}

// Returns false when the user does not confirm and true once the shortcut is written. Exceptions
// from AddFavorite reach the caller, with the dialog already destroyed on the way.
bool RunAddFavoriteDialog(GtkWindow* parent, const std::string& folder, const std::string& title, const std::string& url)
{
    DialogPtr dialog(gtk_dialog_new_with_buttons("Add Favorite", parent, GTK_DIALOG_MODAL, "_Cancel",
                                                 GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr));
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
    GtkWidget* name = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(name), title.empty() ? url.c_str() : title.c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(name), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(name), 40);
    GtkWidget* where = gtk_combo_box_text_new();
    std::vector<std::string> folders;
    AddFolders(GTK_COMBO_BOX_TEXT(where), folders, folder, "Favorites", 0);
    // AddFolders adds the root even when it does not exist on disk yet, so position 0 is present.
    gtk_combo_box_set_active(GTK_COMBO_BOX(where), 0);
    gtk_grid_attach(GTK_GRID(grid), gtk_label_new("Name:"), 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), name, 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), gtk_label_new("Create in:"), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), where, 1, 1, 1, 1);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog.get()))), grid, TRUE, TRUE, 0);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_OK);
    gtk_widget_show_all(dialog.get());
    if (gtk_dialog_run(GTK_DIALOG(dialog.get())) != GTK_RESPONSE_OK)
        return false;
    int chosen = gtk_combo_box_get_active(GTK_COMBO_BOX(where));
    // The combo box reports -1 when nothing is active; the root folder is used then.
    std::string target = chosen >= 0 && static_cast<size_t>(chosen) < folders.size() ? folders[chosen] : folder;
    AddFavorite(target, gtk_entry_get_text(GTK_ENTRY(name)), url);
    return true;
}

void RunOrganizeFavoritesDialog(GtkWindow* parent, const std::string& folder)
{
    g_mkdir_with_parents(folder.c_str(), 0700);
    DialogPtr dialog(gtk_dialog_new_with_buttons("Organize Favorites", parent, GTK_DIALOG_MODAL, "_New Folder",
                                                 kNewFolder, "_Rename", kRename, "_Delete", kDelete, "_Close",
                                                 GTK_RESPONSE_CLOSE, nullptr));
    gtk_window_set_default_size(GTK_WINDOW(dialog.get()), 420, 360);
    // Declared after the dialog so that it is destroyed first: its destructor still needs the tree
    // view, which would go down with the dialog.
    TFavoritesPane pane(folder);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog.get()))), pane.Widget(), TRUE, TRUE, 0);
    gtk_widget_show_all(dialog.get());
    for (;;) {
        int response = gtk_dialog_run(GTK_DIALOG(dialog.get()));
        // The Close button, Escape and closing the window all give other ids and end the loop.
        if (response != kNewFolder && response != kRename && response != kDelete)
            break;
        OrganizeStep(GTK_WINDOW(dialog.get()), response, folder, pane.SelectedPath());
        pane.Reload();
    }
}

}
