/*
 * Drives the main web view through description keys and "Main Web" commands, and checks the result
 * in the view's URL and zoom, the page server's request counts, the panel bounds or the calls a
 * fake browser records. Tests that load pages build a window with Make from the StartProject
 * lines, then call ShowAndWaitFor so that the first page has arrived before a command is sent.
 * Loading runs through the main loop, so the outcome of a navigation is polled with SpinUntil
 * instead of being read straight after the command. The last test replaces the real view with the
 * fake one and so needs no page at all.
 */
#include "MainWindowFixture.h"

#include "engine/Action.h"
#include "engine/Description.h"
#include "engine/Elements.h"
#include "platform/Favorites.h"
#include "support/FakeWebBrowser.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace fab::test {
namespace {

class MainWebTest : public MainWindowFixture {
protected:
    // The address can change while the page is still loading, so the view must also stop being
    // busy before the next command goes out. False means the time limit ran out.
    bool WaitForUrl(const std::string& url)
    {
        return SpinUntil([&] { return m_main->Web().LocationURL() == url && !m_main->Web().Busy(); }, 10000);
    }

    // Extra lines go in before the closing "end", so they become keys of the Web object. The view
    // ends at 10 + 400 = 410 of 420 across and 20 + 260 = 280 of 290 down.
    std::vector<std::string> StartProject(const std::vector<std::string>& web = {})
    {
        std::vector<std::string> lines{"Object=MainDialog", "Width=420", "Height=290", "end", "Object=Web",
                                       "Left=10", "Top=20", "Width=400", "Height=260",
                                       "Startpage=" + m_server.Url("/start.html")};
        lines.insert(lines.end(), web.begin(), web.end());
        lines.push_back("end");
        return lines;
    }
};

TEST_F(MainWebTest, KeysAreStoredAndVisibleAndScrollBarsActAtOnce)
{
    // The four numbers differ, so a key stored in the wrong field would show. The window is never
    // shown here; the values are read from the object and the view.
    auto& main = Make({"Object=Web", "Top=1", "Left=2", "Width=3", "Height=4", "Startpage=<_currentdir_>/a.html",
                       "UserAgent=agent", "NewWindow=Cancel", "ScrollBars=0", "Visible=0", "end"});
    const TXMainWeb& web = *main.MainWeb;
    EXPECT_EQ(std::vector<int>({web.Top, web.Left, web.Width, web.Height}), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(web.NewWindow, "Cancel");
    EXPECT_FALSE(main.Web().ScrollBars());
    EXPECT_FALSE(main.WebPanelVisible());
    // The placeholder gives the base folder without its trailing slash: BaseDir ends in "/", yet
    // the expected path has a single one before a.html.
    EXPECT_EQ(main.MainWeb->GetStartPage(), m_dir.path().string() + "/a.html");
    main.MainWeb->ApplyKey("Visible=1", ModeState);
    EXPECT_TRUE(main.WebPanelVisible());
    EXPECT_THROW(main.MainWeb->ApplyKey("ZOrder=top", ModeState), EConvertError);
}

// Without a skin the panel takes the described size; with one it is enlarged by the difference
// between the dialog's described size and the skin's.
TEST_F(MainWebTest, RelayoutPlacesThePanelWithTheGrowthOfTheWindow)
{
    auto& main = Make(StartProject());
    ShowAndWaitFor("/start.html");
    EXPECT_EQ(main.WebPanelBounds().x, 10) << "a completed navigation lays the panel out";
    EXPECT_EQ(main.WebPanelBounds().width, 400);
    EXPECT_EQ(main.WebPanelBounds().height, 260);

    // The skin is smaller than the 420 x 290 dialog by 40 and 10, so the view should become 400 +
    // 40 = 440 wide and 260 + 10 = 270 tall.
    GdkPixbuf* skin = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 380, 280);
    gdk_pixbuf_fill(skin, 0x336699ff);
    ASSERT_TRUE(gdk_pixbuf_save(skin, (m_dir.path() / "skin.bmp").c_str(), "bmp", nullptr, nullptr));
    g_object_unref(skin);
    // The bare file name is found through BaseDir, which the fixture points at the scratch folder.
    // The field is assigned directly, so Relayout is called by hand to work out the bounds again.
    main.MainDialog->Bitmap = "skin.bmp";
    main.MainWeb->Relayout();
    EXPECT_EQ(main.WebPanelBounds().width, 440) << "40 wider than its skin";
    EXPECT_EQ(main.WebPanelBounds().height, 270) << "10 taller than its skin";
}

TEST_F(MainWebTest, NavigationCommandsReachTheServerAndTheHistory)
{
    Make(StartProject());
    ShowAndWaitFor("/start.html");
    RunOnMainWeb("Navigate to Target", m_server.Url("/second.html"));
    ASSERT_TRUE(WaitForUrl(m_server.Url("/second.html")));
    RunOnMainWeb("Back");
    ASSERT_TRUE(WaitForUrl(m_server.Url("/start.html")));
    RunOnMainWeb("Forward");
    ASSERT_TRUE(WaitForUrl(m_server.Url("/second.html")));
    RunOnMainWeb("Navigate Silent", m_server.Url("/start.html"));
    ASSERT_TRUE(WaitForUrl(m_server.Url("/start.html")));
    RunOnMainWeb("Refresh");
    // The first load, the silent navigation and the refresh each account for one request. Going
    // back may or may not ask the server again, so the count is a lower bound.
    EXPECT_TRUE(SpinUntil([&] { return m_server.RequestCount("/start.html") >= 3; }));
}

TEST_F(MainWebTest, NavigateLocalJoinsTheBaseFolderAndFindsTheFileInAnyCase)
{
    m_dir.write("Pages/Local.html", "<html><head><title>Local</title></head><body>local</body></html>");
    auto& main = Make(StartProject());
    ShowAndWaitFor("/start.html");
    // Both the backslash and the lower case differ from the file on disk, Pages/Local.html. The
    // title proves the right file was loaded, since no other page here carries it.
    RunOnMainWeb("Navigate Local", "pages\\local.html");
    EXPECT_TRUE(SpinUntil([&] { return main.MainWeb->LastTitle == "Local"; }, 10000)) << main.Web().LocationURL();
}

TEST_F(MainWebTest, OpenNavigatesToTheChosenFileAndACancelledDialogDoesNothing)
{
    const auto file = m_dir.write("chosen.html", "<html><head><title>Chosen</title></head></html>");
    auto& main = Make(StartProject());
    ShowAndWaitFor("/start.html");
    // m_openChoice is still empty, and the fixture's dialog callback returns it as it is, which
    // stands for a cancelled dialog.
    RunOnMainWeb("Open");
    EXPECT_EQ(main.Web().LocationURL(), m_server.Url("/start.html"));
    m_openChoice = file.string();
    RunOnMainWeb("Open");
    EXPECT_TRUE(SpinUntil([&] { return main.MainWeb->LastTitle == "Chosen"; }, 10000));
    // The chosen page comes from disk, so the one request is the first load; a reload caused by
    // the cancelled dialog would have raised the count.
    EXPECT_EQ(m_server.RequestCount("/start.html"), 1) << "the cancelled dialog loaded nothing before the chosen file";
}

TEST_F(MainWebTest, ZoomIsClampedToTheBrowsersRangeAndNeedsANumber)
{
    auto& main = Make(StartProject());
    ShowAndWaitFor("/start.html");
    const TZoomRange range = main.Web().GetZoomRange();
    RunOnMainWeb("Zoom", "99");
    EXPECT_EQ(main.Web().GetZoom(), range.High);
    RunOnMainWeb("Zoom", "-3");
    EXPECT_EQ(main.Web().GetZoom(), range.Low);
    RunOnMainWeb("Zoom", "3");
    EXPECT_EQ(main.Web().GetZoom(), 3);
    // Text that is no number leaves the zoom of 3 set just before, rather than clamping it or
    // resetting it.
    RunOnMainWeb("Zoom", "big");
    EXPECT_EQ(main.Web().GetZoom(), 3);
}

// The window is not shown, which is enough here: gtk_widget_get_visible reads the widget's own
// flag and does not ask whether its parents are on screen.
TEST_F(MainWebTest, FavoritesShowsTheListBesideThePageAndHidesItAgain)
{
    auto& main = Make(StartProject());
    RunOnMainWeb("Favorites");
    EXPECT_EQ(std::make_pair(main.FavoritesWidth(), main.SplitterWidth()), std::make_pair(150, 3));
    EXPECT_TRUE(gtk_widget_get_visible(main.Favorites().Widget()));
    RunOnMainWeb("Favorites");
    EXPECT_EQ(std::make_pair(main.FavoritesWidth(), main.SplitterWidth()), std::make_pair(0, 0));
    EXPECT_FALSE(gtk_widget_get_visible(main.Favorites().Widget()));
}
TEST_F(MainWebTest, TheUserDragsTheFavoritesSplitterToResizeTheList)
{
    auto& main = Make(StartProject());
    ShowAndWaitFor("/start.html");
    RunOnMainWeb("Favorites");
    GtkWidget* bar = main.SplitterWidget();
    // The screen position read below is meaningful once the bar is mapped and has its 3 pixels.
    ASSERT_TRUE(SpinUntil([&] { return gtk_widget_get_mapped(bar) && gtk_widget_get_allocated_width(bar) == 3; }));
    ASSERT_TRUE(WaitDrawn(GTK_WIDGET(main.Window())));
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(bar), &x, &y);
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    // Offsets count from the middle pixel of the bar, x + 1, and not from the previous move. XSync
    // makes the server process the fake event before GTK's queue is emptied.
    const auto pointer = [&](int dx) {
        XTestFakeMotionEvent(display, -1, x + 1 + dx, y + 50, CurrentTime);
        XSync(display, False);
        HandlePendingEvents();
    };
    const auto button = [&](bool press) {
        XTestFakeButtonEvent(display, 1, press ? True : False, CurrentTime);
        XSync(display, False);
        HandlePendingEvents();
    };
    pointer(0);
    button(true);
    pointer(20);
    // The second offset replaces the first, so the list grows from 150 to 150 + 40 = 190, not by
    // 60.
    pointer(40);
    button(false);
    EXPECT_EQ(main.FavoritesWidth(), 190);
    EXPECT_TRUE(SpinUntil([&] { return gtk_widget_get_allocated_width(main.Favorites().Widget()) == 190; }));
    RunOnMainWeb("Favorites");
    EXPECT_EQ(std::make_pair(main.FavoritesWidth(), main.SplitterWidth()), std::make_pair(0, 0));
    // Hiding the list forgets the dragged width: it opens again at 150.
    RunOnMainWeb("Favorites");
    EXPECT_EQ(std::make_pair(main.FavoritesWidth(), main.SplitterWidth()), std::make_pair(150, 3));
}
TEST_F(MainWebTest, EachOneCallWordReachesTheMainWindowsOwnBrowser)
{
    // Make offers no way to pass a browser factory, so this test writes the description and builds
    // the window itself. Assigning m_main lets RunOnMainWeb reach it.
    m_dir.write("Config.WYV", "[test]\r\n\r\nObject=Web\r\nend\r\n");
    FakeWebBrowser* web = nullptr;
    TMainWindowOptions options;
    options.MakeBrowser = [&](const TSettingsStore*) {
        auto browser = std::make_unique<FakeWebBrowser>();
        // The window owns the fake; this plain pointer is valid as long as m_main lives.
        web = browser.get();
        return browser;
    };
    m_main = std::make_unique<TWXMainWindow>(std::move(options));
    const std::pair<const char*, const char*> words[] = {
        {"Back", "GoBack"},           {"Cancel", "Stop"},
        {"Copy", "Copy"},             {"Find", "Find"},
        {"Forward", "GoForward"},     {"Homepage", "GoHome"},
        {"Options", "ShowOptions"},   {"Page Setup", "PageSetup"},
        {"Print", "Print"},           {"Print Setup", "Print prompt"},
        {"Properties", "ShowProperties"}, {"Refresh", "Refresh"},
        {"Search", "GoSearch"},       {"Select all", "SelectAll"},
        {"Save as", "SaveAs"},
    };
    for (const auto& [word, call] : words) {
        // Calls left from building the window or from the previous word must not count, as the
        // comparison expects exactly one entry.
        web->Calls.clear();
        RunOnMainWeb(word);
        EXPECT_EQ(web->Calls, (std::vector<std::string>{call})) << word;
    }
    web->Calls.clear();
    // Script runs as a navigation to a javascript: address, with the parameter appended unchanged.
    RunOnMainWeb("Exec JavaScript", "void(document.title='ran')");
    EXPECT_EQ(web->Calls, (std::vector<std::string>{"Navigate javascript:void(document.title='ran')"}));
}

}
}
