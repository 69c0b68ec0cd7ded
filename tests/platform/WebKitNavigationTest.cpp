// Navigation, history, events and document commands of the WebKit browser on a real view.
#include "support/ScratchDir.h"
#include "support/XPointer.h"
#include "WebViewTest.h"

#include <algorithm>
#include <filesystem>

namespace fab::test {
namespace {

// Drives a real browser view against a local HTTP server and checks the addresses, titles, events
// and results it reports. Page builds the small documents that the tests serve or write to disk;
// it inserts title and body unescaped, so a body can carry links and frames. A test usually
// registers its pages, calls Load, acts through browser or a page script, then waits with
// SpinUntil or WaitForLoad, because results arrive through the event loop. Lists such as
// completed, navigations and titles grow during a test, so a size is taken beforehand, or a list
// cleared, to tell new events from old.
std::string Page(const std::string& title, const std::string& body = "")
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

TEST_F(WebViewTest, NavigatesBackAndForwardWithCommandState)
{
    server.AddPage("/one", Page("One"));
    server.AddPage("/two", Page("Two"));
    ASSERT_TRUE(Load(server.Url("/one")));
    EXPECT_EQ(browser->LocationURL(), server.Url("/one"));
    EXPECT_FALSE(canBack);
    ASSERT_TRUE(Load(server.Url("/two")));
    // The title gets a wait of its own, since a finished load does not promise that the title has
    // been reported too.
    ASSERT_TRUE(SpinUntil([&] { return browser->LocationName() == "Two"; }));
    EXPECT_TRUE(canBack);
    EXPECT_FALSE(canForward);

    // Taken before GoBack, so that the completions of the two earlier loads cannot be mistaken for
    // that of the step back.
    size_t before = completed.size();
    browser->GoBack();
    ASSERT_TRUE(WaitForLoad(before));
    EXPECT_EQ(browser->LocationURL(), server.Url("/one"));
    // /one is the oldest entry of the history, so stepping back to it must turn Back off and
    // Forward on.
    EXPECT_TRUE(canForward);
    EXPECT_FALSE(canBack);

    before = completed.size();
    browser->GoForward();
    ASSERT_TRUE(WaitForLoad(before));
    EXPECT_EQ(browser->LocationURL(), server.Url("/two"));
    EXPECT_TRUE(SpinUntil([&] { return titles.back() == "Two"; }));
}

TEST_F(WebViewTest, CancelledNavigationNeverReachesTheServer)
{
    server.AddPage("/start", Page("Start"));
    server.AddPage("/blocked", Page("Blocked"));
    ASSERT_TRUE(Load(server.Url("/start")));
    // Decides by address, so the hook can stay in place: /blocked is cancelled, while the later
    // /after passes.
    decide = [](TBeforeNavigate& args) { args.Cancel = args.Url.find("/blocked") != std::string::npos; };
    browser->Navigate(server.Url("/blocked"));
    // Waits for the navigation event instead of a completed load, which a cancelled navigation
    // does not bring.
    ASSERT_TRUE(SpinUntil([&] { return !navigations.empty() && navigations.back().Url == server.Url("/blocked"); }));
    EXPECT_EQ(browser->LocationURL(), server.Url("/start"));
    // A load let through would have asked the server before the one that follows.
    server.AddPage("/after", Page("After"));
    ASSERT_TRUE(Load(server.Url("/after")));
    EXPECT_EQ(server.RequestCount("/blocked"), 0);
}

TEST_F(WebViewTest, InitialMarkIsConsumedByItsOwnNavigationOnly)
{
    server.AddPage("/first", Page("First", "<a id='next' href='/second'>next</a>"));
    server.AddPage("/second", Page("Second"));
    // The last option sets the mark that the event reports as Initial; the empty second one names
    // no frame.
    ASSERT_TRUE(Load(server.Url("/first"), TNavigateOptions{0, {}, true}));
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_TRUE(navigations[0].Initial);

    size_t before = completed.size();
    // The closing 1 gives the script a plain result in place of the undefined that click()
    // returns.
    RunJs("document.getElementById('next').click(); 1");
    ASSERT_TRUE(WaitForLoad(before));
    ASSERT_EQ(navigations.size(), 2u);
    EXPECT_EQ(navigations[1].Url, server.Url("/second"));
    // The mark was used up by /first. A link followed from that page must not inherit it.
    EXPECT_FALSE(navigations[1].Initial);

    // The same address again, this time without the mark: it belongs to one Navigate call, not to
    // the address.
    ASSERT_TRUE(Load(server.Url("/first")));
    EXPECT_FALSE(navigations.back().Initial);
}

TEST_F(WebViewTest, NavigationIntoANamedFrameCarriesItsName)
{
    server.AddPage("/frames", Page("Frames", "<iframe name='side' src='/a'></iframe>"));
    server.AddPage("/a", Page("A"));
    server.AddPage("/b", Page("B"));
    ASSERT_TRUE(Load(server.Url("/frames")));
    // Drops the events of /frames and its first inner page, so that the checks below speak of the
    // navigation to /b.
    navigations.clear();
    browser->Navigate(server.Url("/b"), TNavigateOptions{0, "side", false});
    // The server's count tells that the frame has asked for its page. WaitForLoad would not do,
    // since a frame's page does not complete as a load of the view.
    ASSERT_TRUE(SpinUntil([&] { return server.RequestCount("/b") == 1; }));
    ASSERT_FALSE(navigations.empty());
    EXPECT_EQ(navigations.back().Url, server.Url("/b"));
    EXPECT_EQ(navigations.back().TargetFrame, "side");
    // The view itself keeps its page.
    EXPECT_EQ(browser->LocationURL(), server.Url("/frames"));
}

TEST_F(WebViewTest, AFramesOwnPageIsNoTopDocumentNavigationAndNeverCompletes)
{
    // The link is a block of fixed size so that a click by coordinates can hit it. With the usual
    // body margin of 8 pixels it covers about x 8 to 88 and y 8 to 38, and the click at 20, 20
    // falls inside.
    server.AddPage("/framed", Page("Framed", "<a href='/next' style='display:block;width:80px;height:30px'>next</a>"
                                             "<iframe src='/inner'></iframe>"));
    server.AddPage("/inner", Page("Inner"));
    server.AddPage("/next", Page("Next"));
    std::vector<std::string> committed;
    // Set before Load so that the commit of /framed is caught as well. WaitForLoad goes by
    // completed, which is a separate list.
    browser->OnNavigateComplete = [&](const std::string& url) { committed.push_back(url); };
    ASSERT_TRUE(Load(server.Url("/framed")));
    // Both conditions are needed: the frame must have asked for its page, and the view must be
    // idle, before the lists can show that nothing more was reported.
    ASSERT_TRUE(SpinUntil([&] { return server.RequestCount("/inner") == 1 && !browser->Busy(); }));
    ASSERT_EQ(navigations.size(), 2u);
    EXPECT_EQ(navigations[0].Url, server.Url("/framed"));
    EXPECT_TRUE(navigations[0].TopDocument) << "the load the browser was told to make";
    EXPECT_EQ(navigations[1].Url, server.Url("/inner"));
    EXPECT_FALSE(navigations[1].TopDocument) << "the frame's own page";
    // Two navigations were announced but only one address was committed, the top document's.
    EXPECT_EQ(committed, std::vector<std::string>{server.Url("/framed")});

    // The page's own link, clicked as a user clicks it.
    const size_t before = completed.size();
    // Real input on the widget, unlike the click() calls from script in other tests, so the
    // navigation starts the way a user starts it.
    ClickInWidget(browser->Widget(), 20, 20);
    ASSERT_TRUE(WaitForLoad(before));
    EXPECT_EQ(navigations.back().Url, server.Url("/next"));
    EXPECT_TRUE(navigations.back().TopDocument);
    EXPECT_EQ(committed.back(), server.Url("/next"));
}

TEST_F(WebViewTest, StopEndsAStalledLoadAndRefreshLoadsAgain)
{
    server.AddPage("/page", Page("Page"));
    server.AddStalledPage("/slow");
    ASSERT_TRUE(Load(server.Url("/page")));
    // Navigate and not Load, because Load waits for an end that this page does not reach by
    // itself.
    browser->Navigate(server.Url("/slow"));
    ASSERT_TRUE(SpinUntil([&] { return server.RequestCount("/slow") == 1; }));
    EXPECT_TRUE(browser->Busy());
    browser->Stop();
    ASSERT_TRUE(SpinUntil([&] { return !browser->Busy(); }));
    // The stalled page was never committed, so the address is still that of the page before it.
    EXPECT_EQ(browser->LocationURL(), server.Url("/page"));

    size_t navigationsBefore = navigations.size();
    size_t before = completed.size();
    browser->Refresh();
    ASSERT_TRUE(WaitForLoad(before));
    // One request came from Load and one from Refresh, so the reload really asked the server and
    // was not served from a cache.
    EXPECT_EQ(server.RequestCount("/page"), 2);
    // A reload is the same page again, not a new navigation.
    EXPECT_EQ(navigations.size(), navigationsBefore);
}

// The engine refuses some addresses without a failure of its own (a port no browser uses):
// they show our error page under their own address, as every failed load does, and the
// blank page the engine puts in between is never reported.
TEST_F(WebViewTest, AnAddressTheEngineRefusesShowsTheErrorPageUnderThatAddress)
{
    std::vector<std::string> committed;
    browser->OnNavigateComplete = [&](const std::string& url) { committed.push_back(url); };
    server.AddPage("/page", Page("Page"));
    ASSERT_TRUE(Load(server.Url("/page")));
    // From here committed holds only what the refused addresses cause; before marks the same point
    // in completed.
    committed.clear();
    const size_t before = completed.size();
    for (const std::string refused : {"http://127.0.0.1:1/typo.html", "http://127.0.0.1:25/mail.html"}) {
        browser->Navigate(refused);
        // The address alone is not enough: it may already be the refused one while the error page
        // is still loading, and the scripts below need that page finished.
        ASSERT_TRUE(SpinUntil([&] { return browser->LocationURL() == refused && !browser->Busy(); })) << refused;
        EXPECT_EQ(RunJs("document.title"), "Page not shown") << refused;
        EXPECT_NE(RunJs("document.body.textContent").find(refused), std::string::npos);
    }
    // Comparing whole lists also catches an extra entry, such as a blank page reported in between
    // or an address reported twice.
    EXPECT_EQ(committed, (std::vector<std::string>{"http://127.0.0.1:1/typo.html", "http://127.0.0.1:25/mail.html"}));
    EXPECT_EQ(std::vector<std::string>(completed.begin() + before, completed.end()), committed);
}

TEST_F(WebViewTest, JavaScriptAddressRunsInTheCurrentPage)
{
    server.AddPage("/page", Page("Page"));
    ASSERT_TRUE(Load(server.Url("/page")));
    // A script address loads no document, so the test waits for the title it sets and not for a
    // completed load.
    browser->Navigate("javascript:void(document.title='Changed')");
    ASSERT_TRUE(SpinUntil([&] { return !titles.empty() && titles.back() == "Changed"; }));
    EXPECT_EQ(browser->LocationURL(), server.Url("/page"));
    ASSERT_FALSE(navigations.empty());
    EXPECT_EQ(navigations.back().Url, "javascript:void(document.title='Changed')");

    decide = [](TBeforeNavigate& args) { args.Cancel = true; };
    browser->Navigate("javascript:void(document.title='Refused')");
    // The hook is removed as soon as Navigate returns, so the refusal has to be asked for within
    // that call. If it were asked for later, the script would run and its title would turn up.
    decide = nullptr;
    browser->Navigate("javascript:void(document.title='Later')");
    // Works as a fence: once "Later" has arrived, a "Refused" set before it would be in the list
    // too.
    ASSERT_TRUE(SpinUntil([&] { return !titles.empty() && titles.back() == "Later"; }));
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Refused"), 0) << "the refused script never ran";
}

TEST_F(WebViewTest, TitleAndStatusEvents)
{
    server.AddPage("/page", Page("Titled", "<a id='l' href='/target' style='display:block;width:300px;height:100px'>x</a>"));
    ASSERT_TRUE(Load(server.Url("/page")));
    ASSERT_TRUE(SpinUntil([&] { return !titles.empty() && titles.back() == "Titled"; }));

    RunJs("window.status = 'Hello from the page'; 1");
    ASSERT_TRUE(SpinUntil([&] { return !statuses.empty() && statuses.back() == "Hello from the page"; }));
    // The page must still read back what it wrote, even though the text was also passed on to the
    // program.
    EXPECT_EQ(RunJs("window.status"), "Hello from the page");
}

TEST_F(WebViewTest, ZoomLevelsAreClampedToTheRange)
{
    server.AddPage("/page", Page("Zoom"));
    ASSERT_TRUE(Load(server.Url("/page")));
    // A fresh browser starts at level 2, which stands for the engine's factor 1.0.
    EXPECT_EQ(browser->GetZoom(), 2);
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(browser->View()), 1.0);
    struct Case {
        int asked;
        int level;
    };
    // Levels run from 0 to 4. Asking for 9 gives 4 and asking for -3 gives 0, while 0, 3 and 4 are
    // kept.
    for (Case c : {Case{0, 0}, Case{4, 4}, Case{9, 4}, Case{-3, 0}, Case{3, 3}}) {
        browser->SetZoom(c.asked);
        EXPECT_EQ(browser->GetZoom(), c.level) << c.asked;
        EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(browser->View()), WebKitBrowser::ZoomFactor(c.level));
    }
    // The loop alone would pass if ZoomFactor gave 1.0 for each level; this makes sure that the
    // levels differ.
    EXPECT_LT(WebKitBrowser::ZoomFactor(0), WebKitBrowser::ZoomFactor(4));
}

TEST_F(WebViewTest, FindTellsWhetherTheTextIsThere)
{
    server.AddPage("/page", Page("Find", "<p>The quick brown fox</p>"));
    ASSERT_TRUE(Load(server.Url("/page")));
    struct Case {
        const char* text;
        bool matchCase;
        bool found;
    };
    for (Case c : {Case{"brown", false, true}, Case{"BROWN", false, true}, Case{"BROWN", true, false},
                   Case{"zebra", false, false}}) {
        // The answer comes through a callback, so -1 stands for none yet. That keeps "not found",
        // which is 0, apart from a search still running.
        int answer = -1;
        browser->FindText(c.text, c.matchCase, [&](bool found) { answer = found ? 1 : 0; });
        ASSERT_TRUE(SpinUntil([&] { return answer >= 0; })) << c.text;
        EXPECT_EQ(answer == 1, c.found) << c.text;
    }
}

TEST_F(WebViewTest, SelectAllAndSaveAsWebArchive)
{
    server.AddPage("/page", Page("Saved", "<p>Remember this text</p>"));
    ASSERT_TRUE(Load(server.Url("/page")));
    browser->SelectAll();
    // The selection is read anew on each turn, because SelectAll may take effect only after it has
    // returned.
    ASSERT_TRUE(SpinUntil([&] { return RunJs("String(window.getSelection())").find("Remember this text") != std::string::npos; }));

    ScratchDir dir;
    std::string file = (dir.path() / "page.mht").string();
    // An empty text means success, so the variable starts with a word that cannot be taken for a
    // result.
    std::string error = "pending";
    browser->SaveTo(file, [&](const std::string& e) { error = e; });
    ASSERT_TRUE(SpinUntil([&] { return error != "pending"; }));
    EXPECT_EQ(error, "");
    // An empty error text alone would not prove that the page was written, so its text is looked
    // for in the file's bytes.
    EXPECT_NE(ReadFileBytes(file).find("Remember this text"), std::string::npos);
}

TEST_F(WebViewTest, PlainPathsOpenAsFiles)
{
    ScratchDir dir;
    auto file = dir.write("Pages/Local.html", Page("Local"));
    // The project was designed on a file system that ignores case.
    std::string asWritten = (dir.path() / "pages" / "LOCAL.HTML").string();
    // The file is Pages/Local.html but is asked for as pages/LOCAL.HTML. The address must come out
    // in the spelling found on disk, not in the one typed.
    ASSERT_TRUE(Load(asWritten));
    // GLib allocates this string, and GCharPtr frees it.
    GCharPtr expected(g_filename_to_uri(file.c_str(), nullptr, nullptr));
    EXPECT_EQ(browser->LocationURL(), expected.get());
    EXPECT_TRUE(SpinUntil([&] { return browser->LocationName() == "Local"; }));
}

TEST_F(WebViewTest, HomeAndSearchComeFromTheBrowserSettingsOfTheStore)
{
    server.AddPage("/page", Page("Page"));
    server.AddPage("/home", Page("Home"));
    server.AddPage("/search", Page("Search"));
    ASSERT_TRUE(Load(server.Url("/page")));
    size_t before = completed.size();
    // Nothing is set yet, so home falls back to the blank page.
    browser->GoHome();
    ASSERT_TRUE(WaitForLoad(before));
    EXPECT_EQ(browser->LocationURL(), "about:blank");

    // The program's own values, where an edit named "Start Page" keeps its text, are not the
    // browser's settings.
    settings.Write("Start Page", server.Url("/page?edit"));
    settings.Write("Search Page", server.Url("/page?edit"));
    before = completed.size();
    browser->GoHome();
    ASSERT_TRUE(WaitForLoad(before));
    EXPECT_EQ(browser->LocationURL(), "about:blank");

    // The names are spelled in another case than the program's own values above, and GoHome and
    // GoSearch must find them all the same.
    settings.Browser().Write("start page", server.Url("/home"));
    settings.Browser().Write("SEARCH PAGE", server.Url("/search"));
    before = completed.size();
    browser->GoHome();
    ASSERT_TRUE(WaitForLoad(before));
    EXPECT_EQ(browser->LocationURL(), server.Url("/home"));
    before = completed.size();
    browser->GoSearch();
    ASSERT_TRUE(WaitForLoad(before));
    EXPECT_EQ(browser->LocationURL(), server.Url("/search"));
}

TEST(WebKitBrowserAddress, TextsBecomeAddresses)
{
    struct Case {
        const char* text;
        const char* address;
    };
    for (Case c : {Case{"http://example.org/x", "http://example.org/x"}, Case{"about:blank", "about:blank"},
                   Case{"www.example.org", "http://www.example.org"}, Case{"", "about:blank"},
                   Case{"   ", "about:blank"}, Case{"mailto:someone@example.org", "mailto:someone@example.org"}})
        EXPECT_EQ(WebKitBrowser::AddressFor(c.text), c.address) << c.text;
    // A path that does not exist still becomes a file address, spelled as given, since there is
    // nothing on disk to match it with.
    EXPECT_EQ(WebKitBrowser::AddressFor("/no/such/dir/page.html"), "file:///no/such/dir/page.html");
}

}
}
