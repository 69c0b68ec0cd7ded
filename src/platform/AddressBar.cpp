#include "platform/AddressBar.h"

#include "platform/CallbackGuard.h"
#include "platform/SettingsStore.h"

#include <algorithm>

namespace fab {

namespace {

constexpr const char* kAddressKey = "fab-history-address";

bool IsEnter(guint keyval)
{
    return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

}

// The index counts from 0 and the stored names from 1, so index 0 gives url1 and index 24, the
// last one a full history uses, gives url25.
std::string TypedUrlName(size_t index)
{
    return "TypedURLs\\url" + std::to_string(index + 1);
}

TIEAddress::TIEAddress()
    : m_box(GObjectPtr<GtkWidget>::refSink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)))
    , m_completionModel(gtk_list_store_new(1, G_TYPE_STRING))
{
    m_entry = gtk_entry_new();
    gtk_widget_set_hexpand(m_entry, TRUE);
    gtk_widget_set_valign(m_entry, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(m_box.get()), m_entry, TRUE, TRUE, 0);
    m_button = gtk_button_new_from_icon_name("pan-down-symbolic", GTK_ICON_SIZE_BUTTON);
    gtk_widget_set_can_focus(m_button, FALSE);
    gtk_widget_set_valign(m_button, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(m_box.get()), m_button, FALSE, FALSE, 0);

    // The completion pop-up is a window of its own, and every window the platform keeps makes
    // each further one cost more: it is made when the field first takes the focus, before
    // anything can be typed into it.
    g_signal_connect(m_entry, "focus-in-event", G_CALLBACK(on_entry_focus_in_event), this);
    ConnectKeys();
    g_signal_connect(m_button, "clicked", G_CALLBACK(on_button_clicked), this);
    gtk_widget_show_all(m_box.get());
}

TIEAddress::~TIEAddress()
{
    // m_entry and m_button are plain pointers to children of the box, so their handlers are cut
    // while the box still keeps both widgets alive.
    g_signal_handlers_disconnect_by_data(m_entry, this);
    g_signal_handlers_disconnect_by_data(m_button, this);
    if (GtkEntryCompletion* completion = gtk_entry_get_completion(Entry()))
        g_signal_handlers_disconnect_by_data(completion, this);
    // The menu is not a child of the box, so destroying the box would not take it along, and its
    // items still carry this object as handler data.
    if (m_menu)
        gtk_widget_destroy(m_menu.get());
    if (GtkWidget* parent = gtk_widget_get_parent(m_box.get()))
        gtk_container_remove(GTK_CONTAINER(parent), m_box.get());
    gtk_widget_destroy(m_box.get());
}

GtkEntryCompletion* TIEAddress::Completion()
{
    if (GtkEntryCompletion* completion = gtk_entry_get_completion(Entry()))
        return completion;
    // The entry keeps the completion alive once it holds it.
    const GObjectPtr<GtkEntryCompletion> completion(gtk_entry_completion_new());
    gtk_entry_completion_set_model(completion.get(), GTK_TREE_MODEL(m_completionModel.get()));
    gtk_entry_completion_set_text_column(completion.get(), 0);
    gtk_entry_set_completion(Entry(), completion.get());
    g_signal_connect(completion.get(), "match-selected", G_CALLBACK(on_completion_match_selected), this);
    ConnectKeys();
    return completion.get();
}

// The completion reads the field's keys through a handler of its own, and handlers run in
// the order they were connected. The bar's comes after it, so that Enter on a highlighted row
// of the pop-up is the pop-up's pick, while Enter with no row highlighted still reaches the bar.
void TIEAddress::ConnectKeys()
{
    if (m_keyHandler)
        g_signal_handler_disconnect(m_entry, m_keyHandler);
    m_keyHandler = g_signal_connect(m_entry, "key-press-event", G_CALLBACK(on_entry_key_press_event), this);
}

std::string TIEAddress::Text() const
{
    return gtk_entry_get_text(Entry());
}

void TIEAddress::SetText(const std::string& text)
{
    gtk_entry_set_text(Entry(), text.c_str());
}

void TIEAddress::SetHasBorder(bool on)
{
    gtk_entry_set_has_frame(Entry(), on);
}

bool TIEAddress::HasBorder() const
{
    return gtk_entry_get_has_frame(Entry());
}

void TIEAddress::SetHasDropDown(bool on)
{
    gtk_widget_set_visible(m_button, on);
}

bool TIEAddress::HasDropDown() const
{
    return gtk_widget_get_visible(m_button);
}

void TIEAddress::SetItemHeight(int height)
{
    // A negative height counts as 0. The width of -1 in the requests leaves the natural width in
    // force.
    m_itemHeight = std::max(height, 0);
    gtk_widget_set_size_request(m_entry, -1, m_itemHeight);
    gtk_widget_set_size_request(m_button, -1, m_itemHeight);
}

void TIEAddress::SetRegistryUpdate(const TSettingsStore* store)
{
    // With null, LoadHistory returns at once and the addresses already in memory stay; with a
    // store, they are replaced by what the store holds.
    m_store.reset();
    if (store)
        m_store = store->Browser();
    LoadHistory();
}

// Reads url1, url2 and so on up to the first missing name. An empty value is skipped without
// ending the list: "a", "", "b" and then no url4 gives a, b.
void TIEAddress::LoadHistory()
{
    if (!m_store)
        return;
    m_history.clear();
    for (size_t i = 0; i < MaxHistory; ++i) {
        std::optional<std::string> url = m_store->Read(TypedUrlName(i));
        if (!url)
            break;
        if (!url->empty())
            m_history.push_back(*url);
    }
    RefreshCompletion();
}

void TIEAddress::SaveHistory()
{
    if (!m_store)
        return;
    // A store that cannot be written keeps the history of this session only.
    Guarded("TIEAddress::SaveHistory", [&] {
        for (size_t i = 0; i < m_history.size(); ++i)
            m_store->Write(TypedUrlName(i), m_history[i]);
    });
}

// Moves a known address to the front instead of listing it twice: adding b to a, b, c gives b, a,
// c. A new address on a full list makes 26 entries, and the resize drops the last. The argument
// must not refer into m_history, because LoadHistory clears that list first.
void TIEAddress::AddTyped(const std::string& address)
{
    if (address.empty())
        return;
    // Another bar of the same store may have added addresses since this one read the list.
    LoadHistory();
    std::erase(m_history, address);
    m_history.insert(m_history.begin(), address);
    if (m_history.size() > MaxHistory)
        m_history.resize(MaxHistory);
    SaveHistory();
    // LoadHistory filled the model before the new address went in, and without a store it did not
    // fill it at all.
    RefreshCompletion();
}

void TIEAddress::RefreshCompletion()
{
    GtkListStore* model = m_completionModel.get();
    gtk_list_store_clear(model);
    for (const auto& url : m_history) {
        GtkTreeIter iter;
        gtk_list_store_append(model, &iter);
        gtk_list_store_set(model, &iter, 0, url.c_str(), -1);
    }
}

void TIEAddress::SelectHistoryItem(size_t index)
{
    if (index >= m_history.size())
        return;
    PickAddress(m_history[index]);
}

void TIEAddress::PickAddress(const std::string& address)
{
    // The argument can be a reference into m_history, as it is from SelectHistoryItem, and the
    // OnUrlSelected handler may lead to that list being changed. The copy stays valid throughout.
    const std::string picked = address;
    SetText(picked);
    CurrentAddress = picked;
    if (OnUrlSelected)
        OnUrlSelected(picked);
}

// Enter on an empty field still reports the empty text, although AddTyped does not record it.
// OnKeyPress then sees the key too, Enter included, and its answer alone decides whether the key
// is consumed.
bool TIEAddress::PressKey(guint keyval)
{
    if (IsEnter(keyval)) {
        const std::string address = Text();
        CurrentAddress = address;
        AddTyped(address);
        if (OnUrlSelected)
            OnUrlSelected(address);
    }
    return OnKeyPress ? OnKeyPress(keyval) : false;
}

void TIEAddress::ShowList()
{
    // The pop-up call returns while the menu is still open, so the menu lives in m_menu until the
    // next call or the destructor destroys it.
    if (m_menu)
        gtk_widget_destroy(m_menu.get());
    LoadHistory();
    m_menu = GObjectPtr<GtkWidget>::refSink(gtk_menu_new());
    for (const auto& address : m_history) {
        GtkWidget* item = gtk_menu_item_new_with_label(address.c_str());
        // The item keeps its own address: the list may be read again before it is picked.
        g_object_set_data_full(G_OBJECT(item), kAddressKey, g_strdup(address.c_str()), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(m_menu.get()), item);
    }
    gtk_widget_show_all(m_menu.get());
    gtk_menu_popup_at_widget(GTK_MENU(m_menu.get()), m_box.get(), GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST,
                             nullptr);
}

gboolean TIEAddress::on_entry_focus_in_event(GtkWidget*, GdkEventFocus*, gpointer self)
{
    Guarded("TIEAddress::on_entry_focus_in_event", [&] {
        auto* bar = static_cast<TIEAddress*>(self);
        // The completion pop-up takes the pointer as it opens, which must not end the focus.
        bar->m_keyboard.Take(bar->m_entry);
        bar->Completion();
    });
    return FALSE;
}

gboolean TIEAddress::on_entry_key_press_event(GtkWidget*, GdkEventKey* event, gpointer self)
{
    return Guarded("TIEAddress::on_entry_key_press_event", FALSE, [&] {
        return static_cast<TIEAddress*>(self)->PressKey(event->keyval) ? TRUE : FALSE;
    });
}

void TIEAddress::on_button_clicked(GtkButton*, gpointer self)
{
    Guarded("TIEAddress::on_button_clicked", [&] { static_cast<TIEAddress*>(self)->ShowList(); });
}

void TIEAddress::on_item_activate(GtkMenuItem* item, gpointer self)
{
    Guarded("TIEAddress::on_item_activate", [&] {
        const auto* address = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kAddressKey));
        static_cast<TIEAddress*>(self)->PickAddress(address ? address : "");
    });
}

gboolean TIEAddress::on_completion_match_selected(GtkEntryCompletion*, GtkTreeModel* model, GtkTreeIter* iter,
                                                  gpointer self)
{
    return Guarded("TIEAddress::on_completion_match_selected", FALSE, [&] {
        gchar* value = nullptr;
        gtk_tree_model_get(model, iter, 0, &value, -1);
        GCharPtr address(value);
        static_cast<TIEAddress*>(self)->PickAddress(address ? address.get() : "");
        return TRUE;
    });
}

}
