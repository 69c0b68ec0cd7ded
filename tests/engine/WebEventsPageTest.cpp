// The new-window policies with real WebKit views: a page on 127.0.0.1 opens a window, and the
// main window answers as its "NewWindow" says.
#include "MainWindowFixture.h"

#include <webkit2/webkit2.h>

namespace fab::test {
namespace {

// /opener.html calls window.open while it loads, so showing the main window is enough to raise a
// new-window request without any click. Both pages are served locally, and the tests differ in the
// policy alone.
class WebEventsPageTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_server.AddPage("/opener.html", "<html><head><title>Opener</title></head><body>"
                                         "<script>window.open('/popup.html');</script></body></html>");
        m_server.AddPage("/popup.html", "<html><head><title>Popup</title></head><body>popup</body></html>");
    }

    // The web view fills the whole dialog. The request for /popup.html may still be pending on
    // return, so callers poll or spin before they judge the outcome.
    void ShowWithPolicy(const std::string& policy)
    {
        Make({"Object=MainDialog", "Width=420", "Height=300", "end", "Object=Web", "Left=0", "Top=0", "Width=420",
              "Height=300", "Startpage=" + m_server.Url("/opener.html"), "NewWindow=" + policy, "end"});
        ShowAndWaitFor("/opener.html");
    }

    // The visible top-level windows other than the main window, and the address of the web
    // view each holds.
    std::vector<std::pair<GtkWindow*, std::string>> OtherWindows() const
    {
        std::vector<std::pair<GtkWindow*, std::string>> found;
        // GTK hands over the list but no references to the windows, so the list alone is freed and
        // the returned pointers hold just as long as their windows live.
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            auto* window = GTK_WINDOW(item->data);
            if (window == m_main->Window() || !gtk_widget_get_visible(GTK_WIDGET(window)))
                continue;
            std::string uri;
            // A window without a web view keeps an empty address and is still counted, so an
            // unexpected window of that kind fails the tests too.
            FindView(GTK_WIDGET(window), uri);
            found.emplace_back(window, uri);
        }
        g_list_free(windows);
        return found;
    }

    // Gives a timed-out wait something to show: title and address of the extra windows and the
    // number of requests the server got.
    std::string Describe() const
    {
        std::string out;
        for (const auto& [window, uri] : OtherWindows())
            out += std::string(gtk_window_get_title(window) ? gtk_window_get_title(window) : "?") + " " + uri + "; ";
        return out + " requests " + std::to_string(m_server.Requests().size());
    }

    // Walks the widget tree depth first and leaves uri untouched if it meets no web view. The walk
    // goes on to the siblings, so with several views the last one visited wins.
    static void FindView(GtkWidget* widget, std::string& uri)
    {
        if (WEBKIT_IS_WEB_VIEW(widget)) {
            // WebKit returns null before a view has an address, and a std::string must not be
            // built from null.
            const gchar* address = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widget));
            uri = address ? address : "";
            return;
        }
        if (GTK_IS_CONTAINER(widget)) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
            for (GList* child = children; child; child = child->next)
                FindView(GTK_WIDGET(child->data), uri);
            g_list_free(children);
        }
    }
};

TEST_F(WebEventsPageTest, AllowShowsTheNewPageInAFurtherSkinnedMainWindow)
{
    // Taken before the first main window exists, hence the expected rise of two rather than one.
    const int before = TWXMainWindow::InstanceCount;
    ShowWithPolicy("Allow");
    ASSERT_TRUE(SpinUntil([&] {
        const auto others = OtherWindows();
        return others.size() == 1 && others[0].second == m_server.Url("/popup.html");
    }, 10000)) << Describe();
    EXPECT_EQ(TWXMainWindow::InstanceCount, before + 2) << "this one and the further one";
    GtkWindow* further = OtherWindows()[0].first;
    EXPECT_STREQ(gtk_window_get_title(further), "Test Browser") << "a main window, titled after the program";
    EXPECT_EQ(m_main->Web().LocationURL(), m_server.Url("/opener.html"));
}

TEST_F(WebEventsPageTest, CancelOpensNothingAndSameWindowKeepsThePageInTheMainView)
{
    ShowWithPolicy("Cancel");
    // That nothing happens cannot be polled for, so the page gets half a second in which a wrong
    // popup would show.
    SpinFor(500);
    EXPECT_EQ(m_server.RequestCount("/popup.html"), 0);
    EXPECT_TRUE(OtherWindows().empty());
    m_main.reset();

    ShowWithPolicy("Same Window");
    EXPECT_TRUE(SpinUntil([&] { return m_main->Web().LocationURL() == m_server.Url("/popup.html"); }, 10000));
    EXPECT_TRUE(OtherWindows().empty());
}

TEST_F(WebEventsPageTest, WithoutAPolicyTheBrowserOpensItsOwnWindow)
{
    // This policy leaves the request to the browser, whose window is told from a further main
    // window by its title.
    ShowWithPolicy("New Process");
    ASSERT_TRUE(SpinUntil([&] {
        const auto others = OtherWindows();
        return others.size() == 1 && others[0].second == m_server.Url("/popup.html");
    }, 10000));
    EXPECT_STRNE(gtk_window_get_title(OtherWindows()[0].first), "Test Browser");
}

}
}
