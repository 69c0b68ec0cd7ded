// A page's requests for new windows and for closing its own.
#include "WebViewTest.h"

#include "platform/WindowFeatures.h"

namespace fab::test {
namespace {

// Checks what happens when a page asks for a new window or closes its own, and how the feature
// text of window.open is read and kept on the screen. NewWindowTest loads an opener page with a
// link, a scripted window.open and a named frame. Its OnNewWindow handler notes each address and
// hands the request to answer, where a test cancels it, keeps it in this view or supplies a Target
// browser. A target belongs to the test, which must keep it alive while the page uses it. The
// KeepInside and WindowFeatures tests need no view.
constexpr const char* kOpener =
    "<html><body><a id='blank' href='/popup' target='_blank'>open</a><iframe name='existing'></iframe>"
    "<script>function openScripted() { var w = window.open('/popup', '', 'width=300,height=200,toolbar=no'); return w ? 'window' : 'null'; }</script>"
    "</body></html>";

class NewWindowTest : public WebViewTest {
protected:
    void SetUp() override
    {
        // Must come first, as the lines below already use the server and the browser that the base
        // class provides.
        WebViewTest::SetUp();
        server.AddPage("/opener", kOpener);
        server.AddPage("/popup", "<html><head><title>Popup</title></head><body>popup</body></html>");
        // The address is noted before answer runs, so cancelled requests count too. answer is
        // looked up on each call, which lets a test set it after SetUp; while it is empty the
        // request goes back unchanged.
        browser->OnNewWindow = [this](TNewWindow& request) {
            requests.push_back(request.Url);
            if (answer)
                answer(request);
        };
        // A failure here is fatal in SetUp, so GoogleTest skips the test body instead of running
        // it without the opener page.
        ASSERT_TRUE(Load(server.Url("/opener")));
    }
    std::vector<std::string> requests;
    std::function<void(TNewWindow&)> answer;
};

TEST_F(NewWindowTest, CancelOpensNothing)
{
    answer = [](TNewWindow& r) { r.Cancel = true; };
    // window.open returns its result at once, so the handler must have cancelled the request while
    // the script was still running.
    EXPECT_EQ(RunJs("openScripted()"), "null");
    RunJs("document.getElementById('blank').click(); 1");
    ASSERT_TRUE(SpinUntil([&] { return requests.size() == 2; }));
    // Nothing signals that a window was not opened, so this leaves time for a wrong load to reach
    // the server.
    SpinFor(200);
    EXPECT_EQ(requests[0], server.Url("/popup"));
    EXPECT_EQ(server.RequestCount("/popup"), 0);
    EXPECT_EQ(browser->LocationURL(), server.Url("/opener"));
}

TEST_F(NewWindowTest, SameWindowKeepsThePageInThisView)
{
    answer = [](TNewWindow& r) { r.SameWindow = true; };
    // The popup loads in the view that asked for it, so its end is counted in this browser's own
    // completed list.
    size_t before = completed.size();
    RunJs("document.getElementById('blank').click(); 1");
    ASSERT_TRUE(WaitForLoad(before));
    EXPECT_EQ(browser->LocationURL(), server.Url("/popup"));
}

TEST_F(NewWindowTest, RelatedBrowserTakesThePageAndHearsOnlyTheFeaturesThePageGave)
{
    struct Case {
        std::string Open;
        std::vector<std::string> Events;
    };
    // Without features no event is due. Once some are given, a toolbar they don't name is off:
    // 'width=300,height=200' yields "no toolbar", "width 300", "height 200". Each window has its
    // own name, because window.open reuses an open window of the same name.
    const std::vector<Case> cases{
        {"document.getElementById('blank').click()", {}},
        {"window.open('/popup', 'w3')", {}},
        {"window.open('/popup', 'w2', 'toolbar=no')", {"no toolbar"}},
        {"window.open('/popup', 'w4', 'width=300,height=200')", {"no toolbar", "width 300", "height 200"}},
        {"window.open('/popup', 'w5', 'toolbar=no,width=300,height=200')", {"no toolbar", "width 300", "height 200"}},
        {"window.open('/popup', 'w6', 'toolbar=yes,left=50,top=60')", {"toolbar", "left 50", "top 60"}},
        // Features given to a window.open that made no window go to no other window.
        {"(window.open('/popup', 'existing', 'width=300,height=200'), document.getElementById('blank').click())", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Open);
        std::unique_ptr<TWebBrowser> target;
        GtkWidget* targetWindow = nullptr;
        std::vector<std::string> events;
        bool closing = false;
        answer = [&](TNewWindow& r) {
            // WebKit needs the view for a new window to be related to the one that asked, hence
            // CreateRelated on browser and not a fresh browser.
            target = browser->CreateRelated();
            target->OnToolBar = [&](bool visible) { events.push_back(visible ? "toolbar" : "no toolbar"); };
            target->OnFullScreen = [&](bool on) { events.push_back(on ? "full screen" : "no full screen"); };
            target->OnWindowSetLeft = [&](int x) { events.push_back("left " + std::to_string(x)); };
            target->OnWindowSetTop = [&](int y) { events.push_back("top " + std::to_string(y)); };
            target->OnWindowSetWidth = [&](int w) { events.push_back("width " + std::to_string(w)); };
            target->OnWindowSetHeight = [&](int h) { events.push_back("height " + std::to_string(h)); };
            target->OnWindowClosing = [&] { closing = true; };
            targetWindow = ShowInWindow(target->Widget(), 720, 540);
            // The request gets a plain pointer; target keeps the ownership and has to outlive the
            // page's window.
            r.Target = target.get();
        };
        RunJs("window.opened = " + c.Open + "; 1");
        // target is empty until answer has run, so it is tested first in each turn of the wait.
        ASSERT_TRUE(SpinUntil([&] { return target && target->LocationURL() == server.Url("/popup") && !target->Busy(); }));
        // Time for events that should not come, such as one sent twice, before the list is
        // compared.
        SpinFor(300);
        EXPECT_EQ(events, c.Events);

        // Afterwards the page's own requests pass, and nothing else.
        events.clear();
        auto* view = dynamic_cast<WebKitBrowser*>(target.get());
        RunJs("window.resizeTo(400, 300); 1", view);
        ASSERT_TRUE(SpinUntil([&] { return events.size() >= 2; }));
        SpinFor(200);
        // resizeTo reports just the new size. The features given at opening must not be sent again
        // with it.
        EXPECT_EQ(events, (std::vector<std::string>{"width 400", "height 300"}));

        RunJs("window.close(); 1", view);
        EXPECT_TRUE(SpinUntil([&] { return closing; }));
        // The browser goes first, while its window and the locals that its handlers refer to still
        // exist.
        target.reset();
        gtk_widget_destroy(targetWindow);
    }
}

// A page places and sizes its windows inside the monitor's work area only.
TEST_F(NewWindowTest, APagesWindowStaysInsideTheWorkArea)
{
    std::unique_ptr<TWebBrowser> target;
    GtkWidget* targetWindow = nullptr;
    std::vector<int> place;
    answer = [&](TNewWindow& r) {
        // All four handlers write to one list, so the final comparison checks their order as well:
        // left, top, width, height.
        target = browser->CreateRelated();
        target->OnWindowSetLeft = [&](int x) { place.push_back(x); };
        target->OnWindowSetTop = [&](int y) { place.push_back(y); };
        target->OnWindowSetWidth = [&](int w) { place.push_back(w); };
        target->OnWindowSetHeight = [&](int h) { place.push_back(h); };
        targetWindow = ShowInWindow(target->Widget(), 720, 540);
        r.Target = target.get();
    };
    RunJs("window.opened = window.open('/popup', 'far', 'left=-90000,top=-90000,width=99999,height=99999'); 1");
    ASSERT_TRUE(SpinUntil([&] { return target && target->LocationURL() == server.Url("/popup") && !target->Busy(); }));
    ASSERT_TRUE(SpinUntil([&] { return place.size() == 4; }));
    GdkRectangle area{};
    // GDK may know no primary monitor; the first one is used then.
    gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default())
                                 ? gdk_display_get_primary_monitor(gdk_display_get_default())
                                 : gdk_display_get_monitor(gdk_display_get_default(), 0),
                             &area);
    // The far negative place is moved to the area's corner and the huge size cut down to the
    // area's own.
    EXPECT_EQ(place, (std::vector<int>{area.x, area.y, area.width, area.height}));
    target.reset();
    gtk_widget_destroy(targetWindow);
}

TEST(KeepInside, KeepsTheSizeAndThePlaceOnTheArea)
{
    // The area spans x 100 to 900 and y 50 to 650.
    const TArea area{100, 50, 800, 600};
    struct Case {
        std::optional<int> Left, Top, Width, Height;
        std::optional<int> WantLeft, WantTop, WantWidth, WantHeight;
    };
    // The size is limited first and the place then follows from it: 300 by 200 at 850, 600 moves
    // to 900 - 300 = 600 and 650 - 200 = 450. Without a size only the point is kept inside, so
    // 2000, 2000 becomes 900, 650. A width of -20 becomes 0, and values that were not given stay
    // unset.
    const Case cases[]{
        {200, 100, 300, 200, 200, 100, 300, 200},
        {-5000, -5000, 99999, 99999, 100, 50, 800, 600},
        {850, 600, 300, 200, 600, 450, 300, 200},
        {850, 600, {}, {}, 850, 600, {}, {}},
        {2000, 2000, {}, {}, 900, 650, {}, {}},
        {{}, {}, -20, 5000, {}, {}, 0, 600},
    };
    for (const Case& c : cases) {
        TWindowFeatures f;
        f.Left = c.Left;
        f.Top = c.Top;
        f.Width = c.Width;
        f.Height = c.Height;
        KeepInside(f, area);
        EXPECT_EQ(f.Left, c.WantLeft);
        EXPECT_EQ(f.Top, c.WantTop);
        EXPECT_EQ(f.Width, c.WantWidth);
        EXPECT_EQ(f.Height, c.WantHeight);
    }
}

TEST(WindowFeatures, AreReadAsBrowsersReadThem)
{
    struct Case {
        std::string Text;
        bool Given;
        bool ToolBar;
        std::optional<int> Width;
        std::optional<int> Left;
        bool FullScreen;
    };
    // Text without a feature, even " , ", counts as not given and leaves the toolbar on. Names are
    // read in either case, a bare name means yes, spaces are skipped, and "300px" is read as 300.
    const std::vector<Case> cases{
        {"", false, true, {}, {}, false},
        {" , ", false, true, {}, {}, false},
        {"toolbar=no", true, false, {}, {}, false},
        {"TOOLBAR", true, true, {}, {}, false},
        {"toolbar=1,width=300", true, true, 300, {}, false},
        {"toolbar=0", true, false, {}, {}, false},
        {"width = 300px , left=50", true, false, 300, 50, false},
        {"fullscreen=yes", true, false, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.Text + "'");
        const TWindowFeatures f = ParseWindowFeatures(c.Text);
        EXPECT_EQ(f.Given, c.Given);
        EXPECT_EQ(f.ToolBar, c.ToolBar);
        EXPECT_EQ(f.Width, c.Width);
        EXPECT_EQ(f.Left, c.Left);
        EXPECT_EQ(f.FullScreen, c.FullScreen);
    }
}

TEST_F(NewWindowTest, UnansweredRequestOpensAPlainWindow)
{
    // Counts only visible windows, since GTK also lists hidden ones. The list itself has to be
    // freed, but not the widgets in it.
    auto toplevels = [] {
        GList* list = gtk_window_list_toplevels();
        int shown = 0;
        for (GList* l = list; l; l = l->next)
            shown += gtk_widget_get_visible(GTK_WIDGET(l->data)) ? 1 : 0;
        g_list_free(list);
        return shown;
    };
    // Compared as a difference, because the test's own window is among those counted.
    int before = toplevels();
    // answer is not set, so the request is neither cancelled nor given a target, and the page must
    // still get a window object.
    EXPECT_EQ(RunJs("window.opened = window.open('/popup'); window.opened ? 'window' : 'null'"), "window");
    ASSERT_TRUE(SpinUntil([&] { return server.RequestCount("/popup") == 1 && toplevels() == before + 1; }));
    RunJs("window.opened.close(); 1");
    // Closing through the page's handle must also take the plain window off the screen.
    EXPECT_TRUE(SpinUntil([&] { return toplevels() == before; }));
}

// Uses the base fixture, as closing the view's own page needs neither the opener page nor a
// request for a window.
TEST_F(WebViewTest, PageClosingItsWindowIsReported)
{
    bool closing = false;
    browser->OnWindowClosing = [&] { closing = true; };
    server.AddPage("/page", "<html><body>x</body></html>");
    ASSERT_TRUE(Load(server.Url("/page")));
    RunJs("window.close(); 1");
    EXPECT_TRUE(SpinUntil([&] { return closing; }));
}

}
}
