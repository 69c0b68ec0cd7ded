// Secondary web views with real WebKit views beside a real main window: the start page at
// show time, placement on the main window and on a panel, commands, a cancelling hook, the
// forwarding to the main web view and the reload timer, with pages from 127.0.0.1.
#include "MainWindowFixture.h"

#include "engine/Edit.h"
#include "engine/Elements.h"
#include "skinwin/PlacedChildren.h"
#include "support/XPointer.h"

#include <gtest/gtest.h>

#include <string>

namespace fab::test {
namespace {

class ToolWebViewTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first, as it prepares the server that the pages are added to.
        MainWindowFixture::SetUp();
        m_server.AddPage("/side.html", "<html><head><title>Side</title></head><body>side</body></html>");
        // The page really exists on the server, so a navigation that slipped past the hook would
        // be counted as a request.
        m_server.AddPage("/blocked.html", "<html><body>blocked</body></html>");
    }

    TWXMainWindow& MakeWith(const TLines& elements)
    {
        TLines lines{"Object=MainDialog", "Width=300", "Height=200", "end", "Object=Web",
                     "Startpage=" + m_server.Url("/start.html"), "end"};
        // The elements follow the dialog and the main web view, so a description may name Main
        // Dialog as parent.
        lines.insert(lines.end(), elements.begin(), elements.end());
        auto& main = Make(lines);
        // Waiting here gives each test a known starting point: the main web view stands on
        // /start.html before the side view is examined.
        ShowAndWaitFor("/start.html");
        return main;
    }

    TXToolWeb& View(const std::string& name) { return dynamic_cast<TXToolWeb&>(*m_main->FindObject(name)); }

    void Run(const std::string& command, const std::string& parameter = {})
    {
        RunCommand("Side", command, parameter);
    }

    bool WaitForAddress(TWebBrowser& browser, const std::string& path)
    {
        // Both conditions are needed, because a browser can already report the new address while
        // the page is still loading.
        return SpinUntil([&] { return browser.LocationURL() == m_server.Url(path) && !browser.Busy(); }, 10000);
    }
};

TEST_F(ToolWebViewTest, OpensItsStartPageOnTheMainWindowAndRunsItsCommands)
{
    MakeWith({"Object=Toolweb", "Name=Side", "Parent=Main Dialog", "Startpage=" + m_server.Url("/side.html"),
              "Object=Hooks", "Hook=blocked", "", "Source=URL", "Fuzzy=1", "Cancel=1", "Target=Mark",
              "Command=Set Text", "Parameter=cancelled", "end", "end", "end", "Object=Edit", "Name=Mark", "Style=Simple",
              "Parent=Main Dialog", "end", "Object=State", "Name=Place", "Object=Toolweb", "Name=Side",
              "Left=20", "Top=30", "Width=120", "Height=90", "end", "endState"});
    TXToolWeb& side = View("Side");
    ASSERT_NE(side.Browser, nullptr);
    EXPECT_EQ(PlacedContainer(side.Browser->Widget()), m_main->ClientArea());
    ASSERT_TRUE(WaitForAddress(*side.Browser, "/side.html"));
    EXPECT_FALSE(side.FirstNavigation) << "the first navigation's own decision clears it";
    EXPECT_EQ(side.UrlValue(), m_server.Url("/side.html"));

    m_main->SetState("Place");
    ASSERT_TRUE(SpinUntil(
        [&] {
            GtkAllocation a;
            gtk_widget_get_allocation(side.Browser->Widget(), &a);
            return a.x == 20 && a.y == 30 && a.width == 120 && a.height == 90;
        },
        3000));

    Run("Navigate to Target", m_server.Url("/second.html"));
    ASSERT_TRUE(WaitForAddress(*side.Browser, "/second.html"));
    Run("Back");
    ASSERT_TRUE(WaitForAddress(*side.Browser, "/side.html"));

    Run("Navigate to Target", m_server.Url("/blocked.html"));
    auto& mark = dynamic_cast<TXEdit&>(*m_main->FindObject("Mark"));
    ASSERT_TRUE(SpinUntil([&] { return mark.TextValue() == "cancelled"; }, 10000)) << "the hook saw the navigation";
    EXPECT_EQ(side.Browser->LocationURL(), m_server.Url("/side.html"));
    // A load the hook had let through would reach the server before the one that follows.
    Run("Navigate to Target", m_server.Url("/second.html"));
    ASSERT_TRUE(WaitForAddress(*side.Browser, "/second.html"));
    EXPECT_EQ(m_server.RequestCount("/blocked.html"), 0) << "the hook cancelled the navigation";
    EXPECT_EQ(m_main->Web().LocationURL(), m_server.Url("/start.html"));
}

TEST_F(ToolWebViewTest, AForwardingViewKeepsItsStartPageAndSendsLaterNavigationsToTheMainWebView)
{
    MakeWith({"Object=Toolweb", "Name=Side", "Parent=Main Dialog", "Forward=1",
              "Startpage=" + m_server.Url("/side.html"), "end"});
    TXToolWeb& side = View("Side");
    ASSERT_TRUE(WaitForAddress(*side.Browser, "/side.html"));
    // The command is addressed to Side, yet the page must open in the main web view, because the
    // start page has already used up the one navigation the view keeps.
    Run("Navigate to Target", m_server.Url("/second.html"));
    ASSERT_TRUE(WaitForAddress(m_main->Web(), "/second.html"));
    EXPECT_EQ(side.Browser->LocationURL(), m_server.Url("/side.html"));
}

TEST_F(ToolWebViewTest, AForwardingViewKeepsItsFramesAndForwardsALinkClickedInItsPageOnce)
{
    m_server.AddPage("/framed.html",
                     "<html><body style='margin:0'><a href='/linked.html' style='display:block;width:80px;"
                     "height:30px;background:red'>link</a><iframe src='/inner.html'></iframe></body></html>");
    m_server.AddPage("/inner.html", "<html><body>inner</body></html>");
    m_server.AddPage("/linked.html", "<html><body>linked</body></html>");
    MakeWith({"Object=Toolweb", "Name=Side", "Parent=Main Dialog", "Forward=1", "Startpage=" + m_server.Url("/framed.html"), "end", "Object=Edit", "Name=SideBar",
              "Style=Addressbar Side", "Parent=Main Dialog", "end", "Object=Edit", "Name=MainBar",
              "Style=Addressbar Main Web", "Parent=Main Dialog", "end", "Object=State", "Name=Place",
              "Object=Toolweb", "Name=Side", "Left=0", "Top=0", "Width=200", "Height=150", "end", "endState"});
    TXToolWeb& side = View("Side");
    ASSERT_TRUE(WaitForAddress(*side.Browser, "/framed.html"));
    // The frame's navigation was decided before its page was asked for: a forwarded one would
    // have started in the main web view by now.
    ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount("/inner.html") > 0 && !side.Browser->Busy(); }));
    auto bar = [&](const std::string& name) { return dynamic_cast<TXEdit&>(*m_main->FindObject(name)).TextValue(); };
    EXPECT_EQ(m_server.RequestCount("/inner.html"), 1) << "the frame's page loads in its frame only";
    EXPECT_EQ(m_main->Web().LocationURL(), m_server.Url("/start.html")) << "the main web view stays";
    EXPECT_EQ(bar("SideBar"), m_server.Url("/framed.html")) << "the bar shows the page, not its frame";
    EXPECT_EQ(bar("MainBar"), m_server.Url("/start.html"));

    m_main->SetState("Place");
    ASSERT_TRUE(SpinUntil([&] {
        GtkAllocation a;
        gtk_widget_get_allocation(side.Browser->Widget(), &a);
        return a.width == 200 && a.height == 150;
    }));
    ASSERT_TRUE(WaitDrawn(GTK_WIDGET(m_main->Window())));
    ClickInWidget(side.Browser->Widget(), 20, 15);
    ASSERT_TRUE(WaitForAddress(m_main->Web(), "/linked.html"));
    // The side view's page answers a search only after it has taken the decision on the
    // link: a load of its own would have begun by then.
    bool answered = false;
    side.Browser->FindText("link", false, [&](bool) { answered = true; });
    ASSERT_TRUE(SpinUntil([&] { return answered; }, 5000));
    EXPECT_EQ(m_server.RequestCount("/linked.html"), 1) << "asked for once, by the main web view";
    EXPECT_EQ(side.Browser->LocationURL(), m_server.Url("/framed.html"));
    EXPECT_EQ(bar("SideBar"), m_server.Url("/framed.html"));
    EXPECT_EQ(bar("MainBar"), m_server.Url("/linked.html"));
}

TEST_F(ToolWebViewTest, TheReloadTimerRefreshesThePage)
{
    MakeWith({"Object=Toolweb", "Name=Side", "Parent=Main Dialog", "Reload=1",
              "Startpage=" + m_server.Url("/side.html"), "end"});
    TXToolWeb& side = View("Side");
    ASSERT_TRUE(WaitForAddress(*side.Browser, "/side.html"));
    // Taken after the first load, so only a later request can end the wait below. The interval is
    // one second, and the limit of 3000 leaves room for a slow start.
    const int loads = m_server.RequestCount("/side.html");
    ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount("/side.html") > loads; }, 3000));
    side.ApplyKey("Reload=0", ModeState);
    EXPECT_FALSE(side.ReloadEnabled());
}

TEST_F(ToolWebViewTest, AViewOnAPanelStandsAtItsDesignBounds)
{
    // The parent is written in lower case to show that panels are found without regard to case.
    // The panel is visible so that its child gets an allocation.
    MakeWith({"Object=Panel", "Name=Tools", "Visible=1", "end", "Object=Toolweb", "Name=Side", "Parent=tools",
              "Alignment=rightbottom", "Startpage=" + m_server.Url("/side.html"), "end", "Object=State",
              "Name=Place", "Object=Toolweb", "Name=Side", "Left=7", "Top=8", "Width=50", "Height=60", "end",
              "endState"});
    TXToolWeb& side = View("Side");
    auto& panel = dynamic_cast<TXPanel&>(*m_main->FindObject("Tools"));
    EXPECT_EQ(PlacedContainer(side.Browser->Widget()), panel.ParentControl());
    ASSERT_TRUE(WaitForAddress(*side.Browser, "/side.html"));
    m_main->SetState("Place");
    ASSERT_TRUE(SpinUntil(
        [&] {
            GtkAllocation a;
            gtk_widget_get_allocation(side.Browser->Widget(), &a);
            // The view has right and bottom anchors, yet on a panel the expected place is the
            // design bounds themselves, with nothing added.
            return a.x == 7 && a.y == 8 && a.width == 50 && a.height == 60;
        },
        3000));
}

TEST_F(ToolWebViewTest, ScriptsRunInTheViewReportTheirTitleAndOpenNoWindow)
{
    MakeWith({"Object=Toolweb", "Name=Side", "Parent=Main Dialog", "Startpage=" + m_server.Url("/side.html"), "end"});
    TXToolWeb& side = View("Side");
    ASSERT_TRUE(WaitForAddress(*side.Browser, "/side.html"));
    ASSERT_TRUE(SpinUntil([&] { return side.LastTitle == "Side"; }, 5000));

    GList* before = gtk_window_list_toplevels();
    const guint windows = g_list_length(before);
    g_list_free(before);
    Run("Exec JavaScript", "document.title='Scripted';window.open('" + m_server.Url("/second.html") + "','_blank')");
    ASSERT_TRUE(SpinUntil([&] { return side.LastTitle == "Scripted"; }, 5000));
    // The page's request for a window reaches the view before the answer to a later script.
    Run("Exec JavaScript", "void(document.title='After')");
    ASSERT_TRUE(SpinUntil([&] { return side.LastTitle == "After"; }, 5000));
    EXPECT_EQ(m_server.RequestCount("/second.html"), 0);
    GList* after = gtk_window_list_toplevels();
    EXPECT_EQ(g_list_length(after), windows) << "a secondary web view never opens a window";
    g_list_free(after);
}

}
}
