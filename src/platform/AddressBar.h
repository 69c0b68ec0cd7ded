#pragma once
// The address bar: a text field for addresses with a drop-down list of the addresses typed
// before, which it can keep in the program's settings store. Enter and a pick from the list
// report the chosen address; the owner decides where to go.
#include "platform/GObjectPtr.h"

#include <gtk/gtk.h>

#include "platform/KeyboardHold.h"
#include "platform/SettingsStore.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fab {

class TIEAddress {
public:
    // The most addresses the history keeps; the oldest fall off.
    static constexpr size_t MaxHistory = 25;

    TIEAddress();
    ~TIEAddress();
    TIEAddress(const TIEAddress&) = delete;
    TIEAddress& operator=(const TIEAddress&) = delete;

    // The whole control: the text field and its drop-down button.
    GtkWidget* Widget() const { return m_box.get(); }
    GtkEntry* Entry() const { return GTK_ENTRY(m_entry); }
    // The completion pop-up of the typed addresses; made when the field first takes the
    // focus, or now.
    GtkEntryCompletion* Completion();

    std::string Text() const;
    void SetText(const std::string& text);

    void SetHasBorder(bool on);
    bool HasBorder() const;
    void SetHasDropDown(bool on);
    bool HasDropDown() const;
    // The height of the text field inside the control.
    void SetItemHeight(int height);
    int ItemHeight() const { return m_itemHeight; }

    // Keeps the typed addresses in the browser settings of this program store from now on,
    // and reads those kept there; null keeps them in memory only. Every bar of one store
    // shares the one list: it is read again before each change.
    void SetRegistryUpdate(const TSettingsStore* store);
    // The typed addresses, the newest first.
    const std::vector<std::string>& History() const { return m_history; }
    // What a pick of the history entry at that index from the drop-down list does.
    void SelectHistoryItem(size_t index);
    // A pick of an address from the drop-down list or the completion pop-up.
    void PickAddress(const std::string& address);
    // What Enter in the text field does; true when the key was consumed.
    bool PressKey(guint keyval);

    // The address the bar took for its last Enter or pick, or that its owner gave it.
    std::string CurrentAddress;

    // A chosen address: Enter with the field's text, or a pick from the list.
    std::function<void(const std::string& address)> OnUrlSelected;
    // A key pressed in the text field, after Enter has raised OnUrlSelected; returns true
    // when the key is consumed.
    std::function<bool(guint keyval)> OnKeyPress;

private:
    void AddTyped(const std::string& address);
    void LoadHistory();
    void SaveHistory();
    void RefreshCompletion();
    void ShowList();
    void ConnectKeys();

    static gboolean on_entry_focus_in_event(GtkWidget* widget, GdkEventFocus* event, gpointer self);
    static gboolean on_entry_key_press_event(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static void on_button_clicked(GtkButton* button, gpointer self);
    static void on_item_activate(GtkMenuItem* item, gpointer self);
    static gboolean on_completion_match_selected(GtkEntryCompletion* completion, GtkTreeModel* model,
                                                 GtkTreeIter* iter, gpointer self);

    GObjectPtr<GtkWidget> m_box;
    GtkWidget* m_entry = nullptr;
    GtkWidget* m_button = nullptr;
    gulong m_keyHandler = 0;
    GObjectPtr<GtkListStore> m_completionModel;
    GObjectPtr<GtkWidget> m_menu;
    std::vector<std::string> m_history;
    std::optional<TSettingsStore> m_store;
    int m_itemHeight = 0;
    TKeyboardHold m_keyboard;
};

// The settings-store value names that hold the typed addresses: "TypedURLs\url1" onwards.
std::string TypedUrlName(size_t index);

}
