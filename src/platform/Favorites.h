#pragma once
// The user's favourites: a folder tree of Internet Shortcut files ("[InternetShortcut]",
// "URL="), the pane beside the main web view that lists them, and the dialogs to add and
// organise them.
#include "platform/GObjectPtr.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkTreeStore GtkTreeStore;
typedef struct _GtkTreeIter GtkTreeIter;

namespace fab {

class TWebBrowser;

// g_get_user_data_dir()/Corvandel/Favorites
std::string FavoritesFolder();

struct TFavorite {
    std::string Name;  // the file name without ".url", or the folder's name
    std::string Path;
    std::string Url;   // empty for a folder
    bool IsFolder = false;
};

// The address of an Internet Shortcut file. Throws when the file cannot be read or holds none.
std::string ReadInternetShortcut(const std::string& fileName);
// Writes an Internet Shortcut file (replacing it). Throws on failure.
void WriteInternetShortcut(const std::string& fileName, const std::string& url);
// A file name made from a page title: characters a file name cannot hold become "_".
std::string FavoriteFileName(const std::string& title);
// Adds a favourite to the folder (made when missing) under a name of its own; a name in
// use gets a number. Returns the file written.
std::string AddFavorite(const std::string& folder, const std::string& title, const std::string& url);
// The folders and shortcuts directly in a folder: folders first, each group by name
// without regard to case. Unreadable shortcuts are left out.
std::vector<TFavorite> ListFavorites(const std::string& folder);

// The favourites list: a tree of the folder that opens a chosen entry in its browser.
class TFavoritesPane {
public:
    explicit TFavoritesPane(std::string folder = FavoritesFolder());
    ~TFavoritesPane();
    TFavoritesPane(const TFavoritesPane&) = delete;
    TFavoritesPane& operator=(const TFavoritesPane&) = delete;

    GtkWidget* Widget() const { return m_scroller.get(); }
    // Reads the folder again.
    void Reload();
    // Opens the entry at a row path such as "0" or "1:0" (what a click does).
    void Activate(const std::string& rowPath);
    // The file or folder of the selected row, or an empty text.
    std::string SelectedPath() const;

    // Where chosen entries open; not owned.
    TWebBrowser* Browser = nullptr;
    // Told of every address opened, after the browser.
    std::function<void(const std::string& url)> OnOpen;

private:
    void Fill(GtkTreeIter* parent, const std::string& folder, int depth);
    static void on_tree_view_row_activated(GtkWidget*, void* path, void* column, gpointer self);

    std::string m_folder;
    GObjectPtr<GtkWidget> m_scroller;
    GtkWidget* m_tree = nullptr;
    GObjectPtr<GtkTreeStore> m_store;
};

// The add dialog: name and folder for the current page; true when one was added.
bool RunAddFavoriteDialog(GtkWindow* parent, const std::string& folder, const std::string& title, const std::string& url);
// The organise dialog: make folders, rename and delete entries.
void RunOrganizeFavoritesDialog(GtkWindow* parent, const std::string& folder);

}
