// An address bar on a real main window with pages from 127.0.0.1, driven by real keys through
// the X server as a user types: Enter opens the typed address, a row picked from the completion
// pop-up with the arrow keys and Enter opens that row's address, once; the bar follows the
// page's own navigations as they begin, and keeps an address that cannot be opened.
#include "MainWindowFixture.h"

#include "engine/Edit.h"
#include "platform/AddressBar.h"
#include "platform/SettingsStore.h"
#include "support/XPointer.h"

#include <gdk/gdkx.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace fab::test {
namespace {

class AddressBarPageTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ForgetTypedAddresses();
        for (const char* page : {"/pick-one.html", "/pick-two.html"})
            m_server.AddPage(page, "<html><body>picked</body></html>");
        m_server.AddPage("/links.html", "<html><body style='margin:0'><a href='/slow.html' style='display:block;"
                                        "width:200px;height:40px'>slow</a></body></html>");
        m_server.AddStalledPage("/slow.html");
        m_server.AddPage("/moving.html", "<html><body><script>location.replace('/second.html')</script></body></html>");
        Make({"Object=MainDialog", "Width=400", "Height=300", "Position=Upper Left", "NormalState=Normal", "end",
              "Object=Web", "Startpage=" + m_server.Url("/start.html"), "end", "Object=Edit", "Name=AB",
              "Style=Addressbar Main Web", "Parent=Main Dialog", "ThreeD=1", "end", "Object=State", "Name=Normal",
              "Object=Web", "Left=10", "Top=40", "Width=380", "Height=250", "end", "Object=Edit", "Name=AB",
              "Left=10", "Top=5", "Width=380", "Height=24", "end", "endState"});
        ShowAndWaitFor("/start.html");
        m_bar = dynamic_cast<TXEdit&>(*m_main->FindObject("AB")).Address();
        ASSERT_TRUE(m_bar);
        ClickInWidget(GTK_WIDGET(m_bar->Entry()), 20, 8);
        ASSERT_TRUE(SpinUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(m_bar->Entry())); }));
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        ForgetTypedAddresses();
    }

    // The typed addresses are the program's, kept for every later bar of this test program.
    static void ForgetTypedAddresses()
    {
        TSettingsStore store = TSettingsStore::ForProgram().Browser();
        for (const auto& name : store.Names())
            store.Remove(name);
    }

    Display* XDisplay() const { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

    Window KeyboardWindow() const
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(XDisplay(), &focus, &revert);
        return focus;
    }

    // The text put into the field, and then Enter typed.
    void Open(const std::string& path)
    {
        m_bar->SetText(m_server.Url(path));
        PressKey(XDisplay(), XK_Return);
        ASSERT_TRUE(SpinUntil([&] { return m_main->Web().LocationURL() == m_server.Url(path); }, 10000)) << path;
        WaitForLoad();
    }

    // The completion pop-up of the main window, when it is shown.
    GtkWidget* ShownPopUp() const
    {
        GtkWidget* shown = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            auto* window = GTK_WINDOW(item->data);
            if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP
                && gtk_window_get_transient_for(window) == m_main->Window()
                && gtk_widget_get_mapped(GTK_WIDGET(window)))
                shown = GTK_WIDGET(window);
        }
        g_list_free(windows);
        return shown;
    }

    TIEAddress* m_bar = nullptr;
};

TEST_F(AddressBarPageTest, DownAndEnterInTheCompletionPopUpOpenTheHighlightedAddressOnce)
{
    Open("/pick-one.html");
    Open("/pick-two.html");
    const int one = m_server.RequestCount("/pick-one.html");
    const int two = m_server.RequestCount("/pick-two.html");

    // The last letter typed by hand, so that the pop-up answers a key as it does for a user.
    m_bar->SetText(m_server.Url("/pic"));
    gtk_editable_set_position(GTK_EDITABLE(m_bar->Entry()), -1);
    PressKey(XDisplay(), XK_k);
    ASSERT_TRUE(SpinUntil([&] { return ShownPopUp() != nullptr; })) << "the pop-up shows the typed addresses";
    // The newest row first: the second Down highlights the first address typed.
    PressKey(XDisplay(), XK_Down);
    PressKey(XDisplay(), XK_Down);
    PressKey(XDisplay(), XK_Return);

    ASSERT_TRUE(SpinUntil([&] { return m_main->Web().LocationURL() == m_server.Url("/pick-one.html"); }, 10000))
        << m_main->Web().LocationURL();
    WaitForLoad();
    SpinFor(300);
    EXPECT_EQ(m_server.RequestCount("/pick-one.html"), one + 1) << "opened once";
    EXPECT_EQ(m_server.RequestCount("/pick-two.html"), two);
    EXPECT_EQ(m_server.RequestCount("/pick"), 0) << "the typed text is not opened";
    EXPECT_EQ(m_bar->Text(), m_server.Url("/pick-one.html"));
    EXPECT_FALSE(ShownPopUp());

    // Away from the program's windows the keys follow the pointer again, as they did before.
    XTestFakeMotionEvent(XDisplay(), -1, 1200, 1000, CurrentTime);
    XFlush(XDisplay());
    EXPECT_TRUE(SpinUntil([&] { return KeyboardWindow() == PointerRoot; })) << KeyboardWindow();
}

TEST_F(AddressBarPageTest, EnterWithNoRowHighlightedOpensTheTypedTextOnce)
{
    Open("/pick-one.html");
    const int one = m_server.RequestCount("/pick-one.html");
    m_bar->SetText(m_server.Url("/pic"));
    gtk_editable_set_position(GTK_EDITABLE(m_bar->Entry()), -1);
    PressKey(XDisplay(), XK_k);
    ASSERT_TRUE(SpinUntil([&] { return ShownPopUp() != nullptr; }));
    PressKey(XDisplay(), XK_Return);
    ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount("/pick") > 0; }, 10000)) << m_main->Web().LocationURL();
    WaitForLoad();
    SpinFor(300);
    EXPECT_EQ(m_server.RequestCount("/pick"), 1);
    EXPECT_EQ(m_server.RequestCount("/pick-one.html"), one);
    EXPECT_FALSE(ShownPopUp());
}


TEST_F(AddressBarPageTest, AnAddressThatCannotBeOpenedStaysInTheBarForTheUserToCorrect)
{
    const std::string typo = "http://127.0.0.1:1/typo.html";
    m_bar->SetText(typo);
    PressKey(XDisplay(), XK_Return);
    ASSERT_TRUE(SpinUntil([&] { return m_main->Web().LocationURL() == typo; }, 10000)) << m_main->Web().LocationURL();
    WaitForLoad();
    SpinFor(300);
    EXPECT_EQ(m_main->Web().LocationURL(), typo);
    EXPECT_EQ(m_bar->Text(), typo);
    EXPECT_EQ(m_main->Web().LocationName(), "Page not shown");
}


TEST_F(AddressBarPageTest, TheBarShowsWhereThePageGoesAsItBeginsAndTheCommitCorrectsIt)
{
    Open("/links.html");
    ClickInWidget(m_main->Web().Widget(), 20, 20);
    ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount("/slow.html") == 1; }, 10000));
    EXPECT_EQ(m_bar->Text(), m_server.Url("/slow.html")) << "while the page loads";
    m_main->Web().Stop();
    ASSERT_TRUE(SpinUntil([&] { return !m_main->Web().Busy(); }));
    SpinFor(200);
    EXPECT_EQ(m_bar->Text(), m_server.Url("/slow.html")) << "after Cancel";
    EXPECT_EQ(m_main->Web().LocationURL(), m_server.Url("/links.html"));

    // The page moves on by itself, without the user: only its commit shows where it went.
    m_main->Web().Navigate(m_server.Url("/moving.html"));
    ASSERT_TRUE(SpinUntil([&] { return m_main->Web().LocationURL() == m_server.Url("/second.html"); }, 10000));
    WaitForLoad();
    EXPECT_EQ(m_bar->Text(), m_server.Url("/second.html"));
}

}
}
