// An address bar on a real main window, driven by real keys through the X server as a user
// types: Enter opens the typed address, and a row picked from the completion pop-up with the
// arrow keys and Enter opens that row's address, once, with pages from 127.0.0.1.
#include "MainWindowFixture.h"

#include "engine/Edit.h"
#include "platform/AddressBar.h"
#include "support/XPointer.h"

#include <gdk/gdkx.h>

#include <X11/keysym.h>

namespace fab::test {
namespace {

class AddressBarKeysTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        for (const char* page : {"/pick-one.html", "/pick-two.html"})
            m_server.AddPage(page, "<html><body>picked</body></html>");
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

    Display* XDisplay() const { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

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

TEST_F(AddressBarKeysTest, DownAndEnterInTheCompletionPopUpOpenTheHighlightedAddressOnce)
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
}

TEST_F(AddressBarKeysTest, EnterWithNoRowHighlightedOpensTheTypedTextOnce)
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


TEST_F(AddressBarKeysTest, AnAddressThatCannotBeOpenedStaysInTheBarForTheUserToCorrect)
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

}
}
