#pragma once
// Small GTK dialogs of our own where the original platform showed a system dialog.
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace fab {

class TSettingsStore;

// The file-open dialog of the main window: title "Open", the HTML, text and picture
// filters, "htm" as the default extension. The chosen file's full name, or nothing.
std::optional<std::string> RunOpenFileDialog(GtkWindow* parent);

// A save dialog for a page; the chosen file's full name, or nothing.
std::optional<std::string> RunSavePageDialog(GtkWindow* parent, const std::string& suggestedName);

// A small non-modal find dialog; search gets the text, whether case matters and the direction.
void ShowFindDialog(GtkWindow* parent, std::function<void(const std::string&, bool matchCase, bool backwards)> search);

// The page's properties: each row a label and its value.
void ShowPropertiesDialog(GtkWindow* parent, const std::vector<std::pair<std::string, std::string>>& rows);

// The browser options: start page and search page, kept in the browser's settings of the
// program's store.
void ShowOptionsDialog(GtkWindow* parent, TSettingsStore* settings);

// Ends every dialog that is running, as if the user had closed it, so that the command
// waiting for it returns.
void EndRunningDialogs();

// The file filters of the open dialog, as name and patterns.
std::vector<std::pair<std::string, std::vector<std::string>>> OpenDialogFilters();

}
