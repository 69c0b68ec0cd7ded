// The new-window policies with real WebKit views: a page on 127.0.0.1 opens a window, and the
// main window answers as its "NewWindow" says.
#include "MainWindowFixture.h"

#include "engine/Action.h"
#include "support/SkinFixtureFiles.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <deque>

namespace fab::test {
namespace {

class WebEventsPageTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_server.AddPage("/opener.html", "<html><head><title>Opener</title></head><body>"
                                         "<script>window.open('/popup.html');</script></body></html>");
        m_server.AddPage("/popup.html", "<html><head><title>Popup</title></head><body>popup</body></html>");
    }

    // The popup request may still be under way when this returns, so callers poll for its outcome.
    // The policy goes into the description as it is given.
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
        // The caller owns the returned list but not the windows in it. The pointers handed out
        // here therefore hold no reference and are good only while their windows exist.
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            auto* window = GTK_WINDOW(item->data);
            // Hidden windows are skipped, so a closed window leaves the result as soon as it is
            // hidden, even if it is destroyed later.
            if (window == m_main->Window() || !gtk_widget_get_visible(GTK_WIDGET(window)))
                continue;
            std::string uri;
            // The address stays empty when the window has no web view or the view has no address
            // yet; the window is counted all the same.
            FindView(GTK_WIDGET(window), uri);
            found.emplace_back(window, uri);
        }
        g_list_free(windows);
        return found;
    }

    // Text for failure messages. The test macros evaluate what is streamed into them only on
    // failure, so it shows the windows as they are after the wait ran out.
    std::string Describe() const
    {
        std::string out;
        for (const auto& [window, uri] : OtherWindows())
            out += std::string(gtk_window_get_title(window) ? gtk_window_get_title(window) : "?") + " " + uri + "; ";
        return out + " requests " + std::to_string(m_server.Requests().size());
    }

    // Weak references to objects, each cleared when its object is finalised.
    class TWatched {
    public:
        TWatched() = default;
        // GLib holds the addresses of the stored pointers. A copy would have addresses that were
        // not registered, and its destructor would try to remove them.
        TWatched(const TWatched&) = delete;
        TWatched& operator=(const TWatched&) = delete;
        ~TWatched()
        {
            // Objects still alive must forget these addresses, or GLib would later write null into
            // freed memory. The loop variable is a reference so that its address is the one that
            // was registered.
            for (GObject*& object : m_objects)
                if (object)
                    g_object_remove_weak_pointer(object, reinterpret_cast<gpointer*>(&object));
        }

        void Add(GObject* object)
        {
            // The pointer is stored first because the address to register is that of the stored
            // element, not of the parameter. No strong reference is taken, so watching does not
            // keep an object alive.
            m_objects.push_back(object);
            g_object_add_weak_pointer(object, reinterpret_cast<gpointer*>(&m_objects.back()));
        }

        // The widget and everything inside it.
        void AddTree(GtkWidget* widget)
        {
            Add(G_OBJECT(widget));
            if (!GTK_IS_CONTAINER(widget))
                return;
            GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
            for (GList* child = children; child; child = child->next)
                AddTree(GTK_WIDGET(child->data));
            g_list_free(children);
        }

        size_t Alive() const
        {
            return static_cast<size_t>(std::count_if(m_objects.begin(), m_objects.end(), [](GObject* o) { return o; }));
        }
        size_t Size() const { return m_objects.size(); }

    private:
        // A deque keeps every element where it is, as the weak references need.
        std::deque<GObject*> m_objects;
    };

    // Searches depth first and does not look inside a web view. Without a web view both outputs
    // keep their values; with several, the last one visited wins.
    static void FindView(GtkWidget* widget, std::string& uri, GtkWidget** view = nullptr)
    {
        if (WEBKIT_IS_WEB_VIEW(widget)) {
            const gchar* address = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widget));
            uri = address ? address : "";
            if (view)
                *view = widget;
            return;
        }
        if (GTK_IS_CONTAINER(widget)) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
            for (GList* child = children; child; child = child->next)
                FindView(GTK_WIDGET(child->data), uri, view);
            g_list_free(children);
        }
    }
};

TEST_F(WebEventsPageTest, AllowShowsTheNewPageInAFurtherSkinnedMainWindow)
{
    // Counted before the first window is made, so the expected rise is two: the main window and
    // the further one.
    const int before = TWXMainWindow::InstanceCount;
    ShowWithPolicy("Allow");
    // Both conditions are needed, as the window can be visible before its view has the popup's
    // address.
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
    // The page asked for its window while it loaded; the answer to a later search comes after.
    bool answered = false;
    // The search serves as a marker: once it is answered, the request made during loading has been
    // dealt with, and the absence of a window and of a popup request means something.
    m_main->Web().FindText("opener", false, [&](bool) { answered = true; });
    ASSERT_TRUE(SpinUntil([&] { return answered; }, 5000));
    EXPECT_EQ(m_server.RequestCount("/popup.html"), 0);
    EXPECT_TRUE(OtherWindows().empty());
    // The first window goes before the second policy is tried, so it cannot appear among the other
    // windows.
    m_main.reset();

    ShowWithPolicy("Same Window");
    EXPECT_TRUE(SpinUntil([&] { return m_main->Web().LocationURL() == m_server.Url("/popup.html"); }, 10000));
    EXPECT_TRUE(OtherWindows().empty());
}

TEST_F(WebEventsPageTest, WithoutAPolicyTheBrowserOpensItsOwnWindow)
{
    ShowWithPolicy("New Process");
    ASSERT_TRUE(SpinUntil([&] {
        const auto others = OtherWindows();
        return others.size() == 1 && others[0].second == m_server.Url("/popup.html");
    }, 10000));
    // A window without a title passes too, since a null string differs from any text. The point is
    // that this is not a further main window, which would carry the program's name.
    EXPECT_STRNE(gtk_window_get_title(OtherWindows()[0].first), "Test Browser");
}


// Every object of a closed further window's own goes: its window, its web view and its
// elements' widgets. Weak references tell whether any is still alive.
TEST_F(WebEventsPageTest, AClosedFurtherWindowLeavesNoObjectOfItsOwn)
{
    // A script may close a window that a script opened. The 300 ms delay leaves the test time to
    // find the window and record its widgets before it goes.
    m_server.AddPage("/closing.html", "<html><head><title>Closing</title></head><body>"
                                      "<script>setTimeout(function () { window.close(); }, 300);</script></body></html>");
    m_dir.write("Graphics/skin.bmp", SolidBmp(420, 300, 0x2060A0));
    // The address bar and the title label are tied to the main web view, and the state places the
    // edit, so the further window has elements of its own whose widgets must go with it.
    Make({"Object=MainDialog", "Width=420", "Height=300", "Bitmap=Graphics\\skin.bmp", "NormalState=Normal", "end",
          "Object=Web", "Left=0", "Top=0", "Width=420", "Height=300", "Startpage=" + m_server.Url("/start.html"),
          "NewWindow=Allow", "end", "Object=Edit", "Name=AB", "Style=Addressbar Main Web", "Parent=Main Dialog", "end",
          "Object=Label", "Name=T", "Style=Page Title", "Parent=Main Dialog", "end", "Object=State", "Name=Normal",
          "Object=MainDialog", "Bitmap=Graphics\\skin.bmp", "end", "Object=Edit", "Name=AB", "Left=5", "Top=5",
          "Width=200", "Height=22", "end", "endState"});
    ShowAndWaitFor("/start.html");

    // The second round shows that a window can be opened and released again after the first one
    // closed. Each round has its own watcher, which drops any remaining weak references when the
    // round ends.
    for (int round = 0; round < 2; ++round) {
        TWatched watched;
        RunOnMainWeb("Exec JavaScript", "window.open('/closing.html')");
        ASSERT_TRUE(SpinUntil([&] {
            const auto others = OtherWindows();
            return others.size() == 1 && others[0].second == m_server.Url("/closing.html");
        }, 10000)) << Describe();
        // This has to happen while the window is open, because the tree can't be walked once it is
        // gone.
        watched.AddTree(GTK_WIDGET(OtherWindows()[0].first));
        ASSERT_TRUE(SpinUntil([&] { return OtherWindows().empty(); }, 10000)) << "the page closes its window";
        // A separate wait, since the window disappears from the visible ones before all its
        // objects need have been released.
        EXPECT_TRUE(SpinUntil([&] { return watched.Alive() == 0; }))
            << watched.Alive() << " of " << watched.Size() << " objects are still alive";
    }
    EXPECT_EQ(m_main->Web().LocationURL(), m_server.Url("/start.html")) << "the first window stays";
}


TEST_F(WebEventsPageTest, AWindowThatAFurtherWindowOpenedOutlivesIt)
{
    // The middle window opens the popup at once and closes itself after 500 ms, so the popup's
    // window has to live on without the one that opened it.
    m_server.AddPage("/chain.html", "<html><body><script>window.open('/popup.html');"
                                    "setTimeout(function () { window.close(); }, 500);</script></body></html>");
    Make({"Object=MainDialog", "Width=420", "Height=300", "end", "Object=Web", "Left=0", "Top=0", "Width=420",
          "Height=300", "Startpage=" + m_server.Url("/start.html"), "NewWindow=Allow", "end"});
    ShowAndWaitFor("/start.html");
    RunOnMainWeb("Exec JavaScript", "window.open('/chain.html')");
    // Exactly one other window is required, so this can't hold while the middle window is still
    // visible beside the popup.
    ASSERT_TRUE(SpinUntil([&] {
        const auto others = OtherWindows();
        return others.size() == 1 && others[0].second == m_server.Url("/popup.html");
    }, 10000)) << Describe();
    // Gives work that follows the closing 300 ms to run before checking that the popup's window is
    // still there.
    SpinFor(300);
    ASSERT_EQ(OtherWindows().size(), 1u) << Describe();
    std::string uri;
    GtkWidget* view = nullptr;
    FindView(GTK_WIDGET(OtherWindows()[0].first), uri, &view);
    ASSERT_TRUE(view);
    // A visible window alone could hold a dead view. Loading another page shows that the view
    // still works, and the request count shows that the server was really asked.
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), m_server.Url("/second.html").c_str());
    EXPECT_TRUE(SpinUntil([&] {
        const auto others = OtherWindows();
        return others.size() == 1 && others[0].second == m_server.Url("/second.html")
            && m_server.RequestCount("/second.html") == 1;
    }, 10000)) << Describe();
}

}
}
