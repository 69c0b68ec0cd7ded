// The address bar's typed-address history in a real settings store, Enter and picks from the
// drop-down list, and its border and drop-down button.
#include "platform/AddressBar.h"
#include "platform/SettingsStore.h"
#include "support/GtkTestUtils.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fab::test {
namespace {

using TTexts = std::vector<std::string>;

class AddressBarTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no widget is made when GTK
    // could not start.
    void SetUp() override { ASSERT_TRUE(EnsureGtk()); }

    // Types the text and presses Enter.
    static void Enter(TIEAddress& bar, const std::string& text)
    {
        bar.SetText(text);
        bar.PressKey(GDK_KEY_Return);
    }

    ScratchDir m_dir;
    // Declared after m_dir because it is built from the folder's path; members go in reverse
    // order, so the store is gone before the folder is.
    TSettingsStore m_store{m_dir.path().string() + "/settings.ini"};
};

TEST_F(AddressBarTest, EnterReportsTheTextAndThenTheKey)
{
    TIEAddress bar;
    TTexts events;
    bar.OnUrlSelected = [&](const std::string& url) { events.push_back("selected " + url); };
    // CurrentAddress is noted at the moment of the call, which shows that Enter has set it before
    // the key is reported.
    bar.OnKeyPress = [&](guint keyval) {
        events.push_back("key " + std::string(gdk_keyval_name(keyval)) + " at " + bar.CurrentAddress);
        return keyval == GDK_KEY_Return;
    };
    bar.SetText("http://127.0.0.1/a");
    // PressKey hands back the handler's answer: true for Return, false for b.
    EXPECT_TRUE(bar.PressKey(GDK_KEY_Return));
    EXPECT_FALSE(bar.PressKey(GDK_KEY_b));
    EXPECT_EQ(events, (TTexts{"selected http://127.0.0.1/a", "key Return at http://127.0.0.1/a", "key b at http://127.0.0.1/a"}));
}

TEST_F(AddressBarTest, TypedAddressesAreKeptNewestFirstOnceEachAndReadByTheNextBar)
{
    {
        // The inner scope ends this bar before the next is made, so the next one can have the
        // addresses from the store alone.
        TIEAddress bar;
        bar.SetRegistryUpdate(&m_store);
        // Step by step the list is a, then b a, then a b as the repeated address moves to the
        // front, then unchanged for the empty text, and at last c a b.
        for (const char* url : {"http://a/", "http://b/", "http://a/", "", "http://c/"})
            Enter(bar, url);
        EXPECT_EQ(bar.History(), (TTexts{"http://c/", "http://a/", "http://b/"})) << "an empty text is not kept";
    }
    TIEAddress next;
    next.SetRegistryUpdate(&m_store);
    EXPECT_EQ(next.History(), (TTexts{"http://c/", "http://a/", "http://b/"}));
    // Index 0 is the newest address. It is kept in the store's Browser() part, so the same name
    // read from the store itself finds nothing.
    EXPECT_EQ(m_store.Browser().Read(TypedUrlName(0)), "http://c/");
    EXPECT_EQ(m_store.Read(TypedUrlName(0)), std::nullopt) << "apart from the program's own values";
}

TEST_F(AddressBarTest, TwoBarsOfOneStoreKeepEachOthersAddresses)
{
    TIEAddress first;
    TIEAddress second;
    first.SetRegistryUpdate(&m_store);
    second.SetRegistryUpdate(&m_store);
    Enter(first, "http://b/");
    // The second bar read the store while it was empty, yet has to keep b. Likewise the first must
    // take in c before it adds a: a bar that wrote back just its own list would lose the other's
    // address.
    Enter(second, "http://c/");
    Enter(first, "http://a/");
    EXPECT_EQ(first.History(), (TTexts{"http://a/", "http://c/", "http://b/"}));
    TIEAddress next;
    next.SetRegistryUpdate(&m_store);
    EXPECT_EQ(next.History(), (TTexts{"http://a/", "http://c/", "http://b/"}));
}

TEST_F(AddressBarTest, TheHistoryHoldsTheNewestTwentyFive)
{
    TIEAddress bar;
    bar.SetRegistryUpdate(&m_store);
    // Thirty addresses, 0 to 29, are five too many: 0 to 4 drop out and 5 becomes the oldest.
    for (int i = 0; i < 30; ++i)
        Enter(bar, "http://site/" + std::to_string(i));
    ASSERT_EQ(bar.History().size(), TIEAddress::MaxHistory);
    EXPECT_EQ(bar.History().front(), "http://site/29");
    EXPECT_EQ(bar.History().back(), "http://site/5");
}

TEST_F(AddressBarTest, WithoutAStoreTheHistoryLastsAsLongAsTheBar)
{
    TIEAddress bar;
    Enter(bar, "http://a/");
    EXPECT_EQ(bar.History(), (TTexts{"http://a/"}));
    // The bar was never given the store, so nothing may turn up in it.
    EXPECT_TRUE(m_store.Names().empty());
}

TEST_F(AddressBarTest, APickFromTheListTakesThatAddress)
{
    TIEAddress bar;
    bar.SetRegistryUpdate(&m_store);
    Enter(bar, "http://a/");
    Enter(bar, "http://b/");
    TTexts selected;
    // Set after the two addresses are entered, so the list holds picks alone.
    bar.OnUrlSelected = [&](const std::string& url) { selected.push_back(url); };
    // The newest comes first, so index 1 is the older address, a. Index 7 is past the end and
    // leaves the text and the address as they were.
    bar.SelectHistoryItem(1);
    bar.SelectHistoryItem(7);
    EXPECT_EQ(selected, (TTexts{"http://a/"})) << "an index past the list picks nothing";
    EXPECT_EQ(bar.Text(), "http://a/");
    EXPECT_EQ(bar.CurrentAddress, "http://a/");
}

TEST_F(AddressBarTest, BorderDropDownAndItemHeightOnAShownBar)
{
    TIEAddress bar;
    GtkWidget* window = ShowInWindow(bar.Widget(), 300, 60);
    EXPECT_TRUE(bar.HasBorder());
    EXPECT_TRUE(bar.HasDropDown());
    bar.SetHasBorder(false);
    bar.SetHasDropDown(false);
    bar.SetItemHeight(30);
    // GTK lays widgets out again from its main loop, so the new sizes hold only after it has run
    // for a while.
    SpinFor(50);
    EXPECT_FALSE(bar.HasBorder());
    EXPECT_FALSE(bar.HasDropDown());
    EXPECT_EQ(bar.ItemHeight(), 30);
    // A lower bound, as the theme may ask for more than 30.
    EXPECT_GE(gtk_widget_get_allocated_height(GTK_WIDGET(bar.Entry())), 30);
    EXPECT_EQ(gtk_widget_get_allocated_width(GTK_WIDGET(bar.Entry())), 300) << "the field takes the button's room";
    // Destroying a window destroys the widgets inside it. The bar still uses its widget and goes
    // away later, so the widget is taken out first.
    gtk_container_remove(GTK_CONTAINER(window), bar.Widget());
    gtk_widget_destroy(window);
}

TEST_F(AddressBarTest, TheFieldTakingTheFocusOffersTheTypedAddresses)
{
    TIEAddress bar;
    bar.SetRegistryUpdate(&m_store);
    Enter(bar, "http://127.0.0.1/a.html");
    GtkWidget* window = ShowInWindow(bar.Widget(), 300, 60);
    EXPECT_EQ(gtk_entry_get_completion(bar.Entry()), nullptr) << "no pop-up window before the field is used";
    // The focus change is sent by hand, so the test does not depend on a window manager giving the
    // window the focus.
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    // gdk_event_free drops a reference to the event's window, so one is added here for it to drop.
    focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(bar.Entry()))));
    focus->focus_change.in = TRUE;
    gtk_widget_send_focus_change(GTK_WIDGET(bar.Entry()), focus);
    gdk_event_free(focus);
    GtkEntryCompletion* completion = gtk_entry_get_completion(bar.Entry());
    ASSERT_NE(completion, nullptr);
    EXPECT_EQ(completion, bar.Completion());
    GtkTreeModel* model = gtk_entry_completion_get_model(completion);
    GtkTreeIter row;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &row));
    gchar* value = nullptr;
    gtk_tree_model_get(model, &row, 0, &value, -1);
    EXPECT_STREQ(value, "http://127.0.0.1/a.html");
    // gtk_tree_model_get returns a copy of the string, which the caller has to free.
    g_free(value);
    gtk_container_remove(GTK_CONTAINER(window), bar.Widget());
    gtk_widget_destroy(window);
}

}
}
