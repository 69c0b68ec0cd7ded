// Edits and address bars on a real main window with a fake browser: remembered texts in the
// settings store across two main windows, the address bar's Enter, picks and commands, its
// following of navigations, and the layout of the three kinds.
#include "MainWindowFixture.h"
#include "support/SkinFixtureFiles.h"

#include "engine/Action.h"
#include "engine/Edit.h"
#include "engine/Elements.h"
#include "platform/SettingsStore.h"
#include "support/FakeWebBrowser.h"
#include "support/XPixel.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

namespace fab::test {
namespace {

using TCalls = std::vector<std::string>;

// Builds a main window from configuration lines and watches an edit from three sides: its GTK
// entry, the settings store and the calls recorded by a fake browser. MakeWith writes the
// configuration and replaces the window, and the tests then type, press Enter or raise browser
// events and compare what was stored or navigated. The settings store outlives a window, which
// lets one test look at what an earlier window saved. Tests that send key or focus events call
// ShowFakeWindow first, since those events need the entry's GDK window.
class EditTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_dir.write("Graphics/ed-skin.bmp", SolidBmp(200, 100, 0x2060A0));
        // Each test starts from a store without the values it uses.
        TSettingsStore store = TSettingsStore::ForProgram();
        for (const auto& name : store.Names())
            store.Remove(name);
    }

    // A main window of 300 x 150 on a skin of 200 x 100, with a fake browser.
    TWXMainWindow& MakeWith(const std::vector<std::string>& elements, const std::vector<std::string>& state = {})
    {
        std::string text = "[test]\r\n\r\n";
        // The order of blocks matters to the tests: the dialog, then the elements as given, then
        // one state that holds the skin and the layout lines.
        std::vector<std::string> lines{"Object=MainDialog", "Width=300", "Height=150", "Position=Upper Left",
                                       "NormalState=Normal", "end"};
        lines.insert(lines.end(), elements.begin(), elements.end());
        lines.insert(lines.end(), {"Object=State", "Name=Normal", "Object=MainDialog", "Bitmap=Graphics\\ed-skin.bmp",
                                   "ILeft=10", "ITop=10", "IRight=190", "IBottom=90", "end"});
        // The layout lines go in before endState, so they belong to the Normal state.
        lines.insert(lines.end(), state.begin(), state.end());
        lines.emplace_back("endState");
        for (const auto& line : lines)
            text += line + "\r\n";
        m_dir.write("Config.WYV", text);
        // The old window goes before the new one is made, so the two never exist together. From
        // here until the factory below runs, m_web points to a browser that may be gone.
        m_main.reset();
        TMainWindowOptions options;
        options.ExecutableName = "/opt/Test Browser.bin";
        options.Desktop = m_desktop;
        // The window owns the browser and m_web only borrows it. If the factory runs more than
        // once, m_web is the browser made last.
        options.MakeBrowser = [this](const TSettingsStore*) {
            auto browser = std::make_unique<FakeWebBrowser>();
            m_web = browser.get();
            return browser;
        };
        m_main = std::make_unique<TWXMainWindow>(std::move(options));
        // An empty handler, so that a test can close the window and go on to look at the store.
        m_main->OnTerminate = [] { };
        return *m_main;
    }

    // The name must belong to an element of the window, as the result is dereferenced at once; an
    // element of another type makes the cast throw std::bad_cast.
    TXEdit& Edit(const std::string& name) { return dynamic_cast<TXEdit&>(*m_main->FindObject(name)); }
    GtkEntry* Entry(const std::string& name) { return Edit(name).Entry(); }

    // Opens the store anew for each read. No value gives nullopt, which differs from a stored
    // empty text.
    static std::optional<std::string> Stored(const std::string& name) { return TSettingsStore::ForProgram().Read(name); }

    // Keeps the recorded order and the "Navigate " prefix. The record grows from the making of the
    // browser on, so tests clear Calls before the step they measure.
    TCalls Navigations() const
    {
        TCalls calls;
        for (const auto& call : m_web->Calls)
            if (call.starts_with("Navigate "))
                calls.push_back(call);
        return calls;
    }

    // The fake browser loads nothing: the window is shown once it is on the screen.
    void ShowFakeWindow()
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        m_main->Show();
        ASSERT_TRUE(SpinUntil([&] { return gtk_widget_get_mapped(m_main->WindowWidget); }));
        ASSERT_TRUE(WaitDrawn(m_main->WindowWidget));
    }

    // A key press delivered to the entry as GTK delivers the keyboard's to its focus widget.
    void PressEnter(const std::string& name)
    {
        GtkWidget* entry = GTK_WIDGET(Entry(name));
        gtk_widget_grab_focus(entry);
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // gdk_event_free drops a reference to the window, so the event must hold one of its own.
        // The entry has a window only once it is realized, hence the need to show the main window
        // first.
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry)));
        event->key.keyval = GDK_KEY_Return;
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        // GTK 3 expects a key event to carry its device, and an event made by hand has none until
        // it is set.
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        EXPECT_TRUE(gtk_widget_event(entry, event)) << "the key is consumed";
        gdk_event_free(event);
        // Lets work that the key left to the main loop run before the caller checks the result.
        HandlePendingEvents();
    }

    FakeWebBrowser* m_web = nullptr;
};

const std::vector<std::string> RememberedSearch{"Object=Edit", "Name=Search", "Style=Registry Buffered",
                                                "Parent=Main Dialog", "end"};

TEST_F(EditTest, ARememberedEditShowsItsLastTextInTheNextMainWindow)
{
    MakeWith(RememberedSearch);
    EXPECT_STREQ(gtk_entry_get_text(Entry("Search")), "");
    // Setting the text emits the entry's "changed" signal just as typing does, so no Enter or
    // focus loss is needed for the save.
    gtk_entry_set_text(Entry("Search"), "cats");
    EXPECT_EQ(Stored("Search"), "cats") << "every change is saved";
    // Only the store links the two windows: the first is destroyed before the second reads its
    // configuration.
    MakeWith(RememberedSearch);
    EXPECT_STREQ(gtk_entry_get_text(Entry("Search")), "cats");
    EXPECT_EQ(Edit("Search").TextValue(), "cats") << "the text variable";
}

TEST_F(EditTest, ClosingTheMainWindowSavesOnlyNamedRememberedEdits)
{
    MakeWith({"Object=Edit", "Name=Search", "Style=Registry Buffered", "end", "Object=Edit", "Style=Registry Buffered",
              "end", "Object=Edit", "Name=Plain", "Style=Simple", "end"});
    gtk_entry_set_text(Entry("Search"), "cats");
    TXEdit* unnamed = nullptr;
    // FindObject needs a name, so the edit without one is looked up among the elements that the
    // window owns.
    for (const auto& element : m_main->OwnedElements())
        if (auto* edit = dynamic_cast<TXEdit*>(element.get()); edit && edit->ElementName.empty())
            unnamed = edit;
    ASSERT_NE(unnamed, nullptr);
    gtk_entry_set_text(unnamed->Entry(), "nameless");
    EXPECT_EQ(Stored(""), "nameless") << "an edit without a name uses the default value";
    gtk_entry_set_text(Entry("Plain"), "plain");
    TSettingsStore store = TSettingsStore::ForProgram();
    // Both texts were already saved as they changed. Overwriting them shows which ones Close
    // writes again: "cats" returns, while the value without a name stays "stale".
    store.Write("Search", "stale");
    store.Write("", "stale");
    m_main->Close();
    EXPECT_EQ(Stored("Search"), "cats");
    EXPECT_EQ(Stored(""), "stale") << "an edit outside the object registry is not saved at close";
    // A Simple edit does not store its text, neither on a change nor at close.
    EXPECT_EQ(Stored("Plain"), std::nullopt);
}

TEST_F(EditTest, ANameAfterTheStyleLoadsTheDefaultValueButSavesUnderTheName)
{
    TSettingsStore store = TSettingsStore::ForProgram();
    store.Write("", "from default");
    store.Write("Late", "own");
    // The order of the two lines is the point: the text is loaded when Style is read, while the
    // name is still empty, so "own" is passed over. A save takes the name as it is by then.
    MakeWith({"Object=Edit", "Style=Registry Buffered", "Name=Late", "end"});
    EXPECT_STREQ(gtk_entry_get_text(Entry("Late")), "from default");
    gtk_entry_set_text(Entry("Late"), "typed");
    EXPECT_EQ(Stored("Late"), "typed");
}

TEST_F(EditTest, EnterAndFocusLossSaveAndEnterIsConsumed)
{
    MakeWith(RememberedSearch);
    ShowFakeWindow();
    gtk_entry_set_text(Entry("Search"), "dogs");
    // The change above has already stored "dogs". With "stale" in its place, only a save made by
    // Enter can bring "dogs" back.
    TSettingsStore::ForProgram().Write("Search", "stale");
    PressEnter("Search");
    EXPECT_EQ(Stored("Search"), "dogs");
    EXPECT_TRUE(Edit("Search").EditKeyPress(GDK_KEY_KP_Enter));
    EXPECT_FALSE(Edit("Search").EditKeyPress(GDK_KEY_a)) << "other keys pass";
    // Spoiled once more, so that the last check cannot pass on a save made by the keys.
    TSettingsStore::ForProgram().Write("Search", "stale");
    // The focus leaves the field as GTK tells a widget whose window loses the keyboard.
    GtkWidget* entry = GTK_WIDGET(Entry("Search"));
    GdkEvent* focusOut = gdk_event_new(GDK_FOCUS_CHANGE);
    focusOut->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry)));
    focusOut->focus_change.in = FALSE;
    focusOut->focus_change.send_event = TRUE;
    // Sends the event straight to the entry, so the test does not depend on a window manager
    // moving the focus.
    gtk_widget_send_focus_change(entry, focusOut);
    gdk_event_free(focusOut);
    EXPECT_EQ(Stored("Search"), "dogs") << "the focus loss saves";
}

TEST_F(EditTest, SetTextWritesTheExpandedParameterAndARememberedEditSavesIt)
{
    MakeWith({"Object=GlobalVars", "Animal=cats", "end", "Object=Edit", "Name=Search", "Style=Registry Buffered",
              "end", "Object=Edit", "Name=Bar", "Style=Addressbar Main Web", "end"});
    // The action is read from lines like those of a configuration, so the target lookup and the
    // expansion of <_Animal_> to "cats" both take part.
    TXAction action(*m_main);
    TLines lines{"Object=Action", "Target=Search", "Command=Set Text", "Parameter=big <_Animal_>", "end"};
    size_t index = 0;
    action.ReadBlock(lines, index, ModeLoad);
    action.Execute();
    EXPECT_STREQ(gtk_entry_get_text(Entry("Search")), "big cats");
    EXPECT_EQ(Stored("Search"), "big cats");
    Edit("Bar").SetTextCommand("http://typed/");
    EXPECT_EQ(Edit("Bar").TextValue(), "http://typed/");
    // Writing text into the bar is not a navigation, so the address it last went to does not
    // change.
    EXPECT_EQ(Edit("Bar").CurrentAddress(), "") << "the current address stays";
}

TEST_F(EditTest, EnterOrAPickInAnAddressBarNavigatesItsBrowserOnce)
{
    MakeWith({"Object=Edit", "Name=Bar", "Style=Addressbar Main Web", "Parent=Main Dialog", "end", "Object=Edit",
              "Name=Loose", "Style=Addressbar Nowhere", "Parent=Main Dialog", "end"});
    ShowFakeWindow();
    EXPECT_EQ(Edit("Bar").BoundBrowser(), m_web);
    // The browser's name is what follows "Addressbar " in the style.
    EXPECT_EQ(Edit("Bar").TargetName, "Main Web");
    m_web->Calls.clear();
    gtk_entry_set_text(Entry("Bar"), "http://127.0.0.1/typed");
    PressEnter("Bar");
    EXPECT_EQ(Navigations(), (TCalls{"Navigate http://127.0.0.1/typed"}));
    EXPECT_EQ(Edit("Bar").CurrentAddress(), "http://127.0.0.1/typed");
    EXPECT_EQ(Edit("Bar").Address()->History(), (TCalls{"http://127.0.0.1/typed"}));

    gtk_entry_set_text(Entry("Bar"), "http://127.0.0.1/second");
    PressEnter("Bar");
    m_web->Calls.clear();
    // The newest address comes first: after "typed" and then "second", index 1 is "typed". Calls
    // was cleared just before, so the one call left is the pick's.
    Edit("Bar").Address()->SelectHistoryItem(1);
    EXPECT_EQ(Navigations(), (TCalls{"Navigate http://127.0.0.1/typed"})) << "a pick from the list";

    m_web->Calls.clear();
    // No web view has the name "Nowhere", so this bar has no browser, and its Enter is consumed
    // without a navigation.
    EXPECT_EQ(Edit("Loose").BoundBrowser(), nullptr);
    gtk_entry_set_text(Entry("Loose"), "http://127.0.0.1/other");
    EXPECT_TRUE(Edit("Loose").Address()->PressKey(GDK_KEY_Return)) << "Enter is consumed, bound or not";
    EXPECT_TRUE(Navigations().empty());
}

TEST_F(EditTest, NavigateGoesOnlyFromAnAddressBarWhoseStyleBeginsWithAdd)
{
    MakeWith({"Object=Edit", "Name=Bar", "Style=Addressbar Main Web", "end", "Object=Edit", "Name=Odd",
              "Style=xAddressbarMain Web", "end", "Object=Edit", "Name=Plain", "Style=Simple", "end", "Object=Edit",
              "Name=Wide", "Style=\u00E9AddressbarMain Web", "end"});
    // "Addressbar " and "xAddressbar" are both 11 characters long, so the name "Main Web" starts
    // at the same place in each.
    EXPECT_EQ(Edit("Odd").BoundBrowser(), m_web) << "the name is taken from the 12th character";
    // The first letter takes two bytes in UTF-8. Counted in bytes, the name would begin one letter
    // too early, as "rMain Web".
    EXPECT_EQ(Edit("Wide").BoundBrowser(), m_web) << "characters are counted, not bytes";
    for (const char* name : {"Bar", "Odd", "Plain"})
        Edit(name).SetTextCommand("http://127.0.0.1/" + std::string(name));
    m_web->Calls.clear();
    for (const char* name : {"Bar", "Odd", "Plain"})
        Edit(name).NavigateCommand();
    // Odd has a browser too, but its style begins with "x", and Plain is no address bar, so
    // neither of them navigates.
    EXPECT_EQ(Navigations(), (TCalls{"Navigate http://127.0.0.1/Bar"}));
}

TEST_F(EditTest, AnAddressBarFollowsTheNavigationsOfItsBrowserAndTheirCommits)
{
    // A second bar, without a name, is bound to the same browser, so Bar has to follow it while
    // sharing it.
    MakeWith({"Object=Edit", "Name=Bar", "Style=Addressbar Main Web", "end", "Object=Edit", "Style=Addressbar Main Web",
              "end"});
    m_web->RaiseBeforeNavigate("http://127.0.0.1/link");
    EXPECT_EQ(Edit("Bar").TextValue(), "http://127.0.0.1/link") << "the bar follows the navigation as it begins";
    EXPECT_EQ(Edit("Bar").CurrentAddress(), "http://127.0.0.1/link");
    m_web->RaiseLoad("http://127.0.0.1/redirected");
    EXPECT_EQ(Edit("Bar").TextValue(), "http://127.0.0.1/redirected") << "the commit corrects it";
    EXPECT_EQ(Edit("Bar").CurrentAddress(), "http://127.0.0.1/redirected");
    // Only navigations of the main page reach the bar; one aimed at a frame by name, or begun
    // inside a frame, leaves the last committed address in place.
    m_web->RaiseBeforeNavigate("http://127.0.0.1/framed", "side");
    EXPECT_EQ(Edit("Bar").TextValue(), "http://127.0.0.1/redirected") << "a navigation into a named frame";
    m_web->RaiseBeforeNavigate("http://127.0.0.1/inner", "", false, false);
    EXPECT_EQ(Edit("Bar").TextValue(), "http://127.0.0.1/redirected") << "a frame's own page";
}

TEST_F(EditTest, ALaterWebViewOrAnUnknownNameLeavesTheAddressBarUnbound)
{
    // The browser is looked up when the Style line is read and not again later. Early names Side
    // before that web view exists and stays unbound, while Late comes after it and finds it.
    MakeWith({"Object=Edit", "Name=Early", "Style=Addressbar Side", "end", "Object=Toolweb", "Name=Side", "end",
              "Object=Edit", "Name=Late", "Style=Addressbar Side", "end"});
    EXPECT_EQ(Edit("Early").BoundBrowser(), nullptr);
    EXPECT_EQ(Edit("Late").BoundBrowser(), dynamic_cast<TXToolWeb&>(*m_main->FindObject("Side")).Browser);
}

TEST_F(EditTest, TheLayoutOfEachKindAndTheAddressBarsFlatFrame)
{
    const std::vector<std::string> edits{
        "Object=Edit", "Name=Plain",  "Style=Simple",       "Parent=Main Dialog", "end",
        "Object=Edit", "Name=Flat",   "Style=Addressbar Main Web", "Parent=Main Dialog", "end",
        "Object=Edit", "Name=Raised", "Style=Addressbar Main Web", "Parent=Main Dialog", "ThreeD=1", "end",
        "Object=Edit", "Name=NoHeight", "Style=Simple",     "Parent=Main Dialog", "end"};
    std::vector<std::string> state;
    // The three get the same layout lines, so their different bounds come from the style and the
    // ThreeD line alone.
    for (const char* name : {"Plain", "Flat", "Raised"})
        state.insert(state.end(), {"Object=Edit", std::string("Name=") + name, "Left=10", "Top=20", "Width=100",
                                   "Height=24", "Alignment=lefttopright", "end"});
    // Without a Height line the height is 0, and without an Alignment line the width of 30 does
    // not grow with the window.
    state.insert(state.end(), {"Object=Edit", "Name=NoHeight", "Left=5", "Top=5", "Width=30", "end"});
    MakeWith(edits, state);
    ShowFakeWindow();
    EXPECT_EQ(Edit("Plain").Control()->Bounds(), (TBounds{10, 20, 200, 24})) << "stretched by the growth of 100";
    // The flat bar reaches past the laid-out box of 10, 20, 200, 24: 3 to the left and up, 22
    // wider and 6 higher. Its item height is the control's height less 6, so 30 gives 24 here and
    // 24 gives 18 for Raised.
    EXPECT_EQ(Edit("Flat").Control()->Bounds(), (TBounds{7, 17, 222, 30}));
    EXPECT_EQ(Edit("Flat").Address()->ItemHeight(), 24);
    EXPECT_TRUE(Edit("Flat").Address()->HasBorder()) << "without a ThreeD line the bar keeps its own look";
    EXPECT_TRUE(Edit("Flat").Address()->HasDropDown());
    EXPECT_EQ(Edit("Raised").Control()->Bounds(), (TBounds{10, 20, 200, 24}));
    EXPECT_EQ(Edit("Raised").Address()->ItemHeight(), 18);
    EXPECT_EQ(Edit("NoHeight").Control()->Bounds(), (TBounds{5, 5, 30, 0}));
    // A frame is laid out before it is drawn.
    ASSERT_TRUE(WaitDrawn(m_main->WindowWidget));
    GtkAllocation a;
    gtk_widget_get_allocation(Edit("Plain").Control()->Widget(), &a);
    EXPECT_EQ((TBounds{a.x, a.y, a.width, a.height}), (TBounds{10, 20, 200, 24})) << "where GTK put it";
    // An explicit false differs from a missing ThreeD line: it takes away the border and the
    // drop-down button, which Flat above still has.
    Edit("Raised").SetThreeD(false);
    EXPECT_FALSE(Edit("Raised").Address()->HasBorder());
    EXPECT_FALSE(Edit("Raised").Address()->HasDropDown());
}

TEST_F(EditTest, KeysWithoutAControlAndMalformedNumbers)
{
    // The control is made by the Style line, which here comes last. Parent and Visible are
    // remembered for it, but a Color read before it is lost.
    MakeWith({"Object=Edit", "Name=Early", "Color=$FF0000", "Parent=Main Dialog", "Visible=0", "Style=Simple", "end",
              "Object=Edit", "Name=None", "Style=Other", "end"});
    EXPECT_EQ(Edit("Early").Control()->Host(), m_main->ClientArea()) << "a parent read before the control is kept";
    EXPECT_FALSE(Edit("Early").Control()->Visible());
    // An unknown style makes no control. The text is then empty, and the two commands below must
    // do nothing rather than fail.
    EXPECT_EQ(Edit("None").Control(), nullptr);
    EXPECT_EQ(Edit("None").TextValue(), "");
    Edit("None").NavigateCommand();
    Edit("None").SetTextCommand("x");
    // Reads the colour that GTK resolves for the entry's present state. The GdkRGBA handed out is
    // a copy that the caller must free.
    const auto background = [&] {
        GtkStyleContext* context = gtk_widget_get_style_context(GTK_WIDGET(Entry("Early")));
        GdkRGBA* rgba = nullptr;
        gtk_style_context_get(context, gtk_style_context_get_state(context), "background-color", &rgba, nullptr);
        const std::string text = rgba ? gdk_rgba_to_string(rgba) : "";
        if (rgba)
            gdk_rgba_free(rgba);
        return text;
    };
    // Colours keep red in the low byte, so $FF0000 would show as blue, rgb(0,0,255).
    EXPECT_NE(background(), "rgb(0,0,255)") << "a Color line before the control changes nothing";
    Edit("Early").ApplyKey("Color=$FF0000", ModeState);
    Edit("Early").ApplyKey("Color=$00FF00", ModeState);
    EXPECT_EQ(background(), "rgb(0,255,0)") << "the last colour wins";
    TXEdit& bar = Edit("Early");
    // A new style replaces the simple edit by an address bar. With no ThreeD line it gets the flat
    // frame, whose extra margin is added to the extremes set below.
    bar.SetStyle("Addressbar Main Web");
    for (const char* line : {"Left=-2147483648", "Top=-2147483648", "Width=2147483647", "Height=2147483647"})
        bar.ApplyKey(line, ModeState);
    bar.Relayout();
    // Left and top would go 3 below INT_MIN and the sizes above INT_MAX; each stops at its limit
    // instead of wrapping round.
    EXPECT_EQ(bar.Control()->Bounds(), (TBounds{INT_MIN, INT_MIN, INT_MAX, INT_MAX})) << "a flat frame saturates";
    // Digits followed by a letter are refused as a whole, not read as 1, for each numeric key
    // listed.
    for (const char* key : {"Top", "Left", "Width", "Height", "Color", "Fontcolor", "Fontheight", "ZOrder"})
        EXPECT_THROW(Edit("Early").ApplyKey(std::string(key) + "=1x", ModeState), std::exception) << key;
}
TEST_F(EditTest, EveryKindIsDrawnAsSoonAsTheWindowIsShown)
{
    // Fields of the window colour on the blue skin; nothing has been clicked or typed.
    MakeWith({"Object=Edit", "Name=Plain", "Style=Simple", "Parent=Main Dialog", "end",
              "Object=Edit", "Name=Kept", "Style=Registry Buffered", "Parent=Main Dialog", "end",
              "Object=Edit", "Name=Bar", "Style=Addressbar Main Web", "ThreeD=1", "Parent=Main Dialog",
              "end"},
             {"Object=Edit", "Name=Plain", "Left=10", "Top=10", "Width=60", "Height=20", "end", "Object=Edit",
              "Name=Kept", "Left=10", "Top=40", "Width=60", "Height=20", "end", "Object=Edit", "Name=Bar",
              "Left=10", "Top=70", "Width=60", "Height=24", "end"});
    ShowFakeWindow();
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    // Each y is the middle of its field: 10 + 20 / 2 = 20, 40 + 20 / 2 = 50 and 70 + 24 / 2 = 82.
    for (const auto& [name, y] : {std::pair{"Plain", 20}, std::pair{"Kept", 50}, std::pair{"Bar", 82}}) {
        // The fields run from 10 to 70 across, so 40 is their middle, away from the frame.
        const int x = m_main->Left() + 40;
        // Reads the pixel from the screen and not from GTK, and polls because drawing may come
        // later than the mapping. A field that was not drawn would show the blue of the skin
        // instead of white.
        EXPECT_TRUE(SpinUntil([&] { return ScreenPixel(display, x, m_main->Top() + y) == 0xFFFFFF; }, 2000))
            << name << " shows " << std::hex << ScreenPixel(display, x, m_main->Top() + y);
    }
}

}
}
