// A page's requests for new windows and for closing its own.
#include "WebViewTest.h"

namespace fab::test {
namespace {

constexpr const char* kOpener =
    "<html><body><a id='blank' href='/popup' target='_blank'>open</a>"
    "<script>function openScripted() { var w = window.open('/popup', '', 'width=300,height=200,toolbar=no'); return w ? 'window' : 'null'; }</script>"
    "</body></html>";

class NewWindowTest : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        server.AddPage("/opener", kOpener);
        server.AddPage("/popup", "<html><head><title>Popup</title></head><body>popup</body></html>");
        browser->OnNewWindow = [this](TNewWindow& request) {
            requests.push_back(request.Url);
            if (answer)
                answer(request);
        };
        ASSERT_TRUE(Load(server.Url("/opener")));
    }
    std::vector<std::string> requests;
    std::function<void(TNewWindow&)> answer;
};

TEST_F(NewWindowTest, CancelOpensNothing)
{
    answer = [](TNewWindow& r) { r.Cancel = true; };
    EXPECT_EQ(RunJs("openScripted()"), "null");
    RunJs("document.getElementById('blank').click(); 1");
    ASSERT_TRUE(SpinUntil([&] { return requests.size() == 2; }));
    SpinFor(200);
    EXPECT_EQ(requests[0], server.Url("/popup"));
    EXPECT_EQ(server.RequestCount("/popup"), 0);
    EXPECT_EQ(browser->LocationURL(), server.Url("/opener"));
}

TEST_F(NewWindowTest, SameWindowKeepsThePageInThisView)
{
    answer = [](TNewWindow& r) { r.SameWindow = true; };
    size_t before = completed.size();
    RunJs("document.getElementById('blank').click(); 1");
    ASSERT_TRUE(WaitForLoad(before));
    EXPECT_EQ(browser->LocationURL(), server.Url("/popup"));
}

TEST_F(NewWindowTest, RelatedBrowserTakesThePageAndHearsTheWindowFeatures)
{
    std::unique_ptr<TWebBrowser> target;
    GtkWidget* targetWindow = nullptr;
    std::vector<std::string> events;
    answer = [&](TNewWindow& r) {
        target = browser->CreateRelated();
        target->OnToolBar = [&](bool visible) { events.push_back(visible ? "toolbar" : "no toolbar"); };
        target->OnWindowSetWidth = [&](int w) { events.push_back("width " + std::to_string(w)); };
        target->OnWindowSetHeight = [&](int h) { events.push_back("height " + std::to_string(h)); };
        target->OnDocumentComplete = [&](const std::string& url) { events.push_back("loaded " + url); };
        target->OnWindowClosing = [&] { events.push_back("closing"); };
        targetWindow = ShowInWindow(target->Widget());
        r.Target = target.get();
    };
    EXPECT_EQ(RunJs("window.opened = window.open('/popup', '', 'width=300,height=200,toolbar=no'); window.opened ? 'window' : 'null'"), "window");
    ASSERT_TRUE(SpinUntil([&] { return target && target->LocationURL() == server.Url("/popup") && !target->Busy(); }));
    EXPECT_NE(std::find(events.begin(), events.end(), "no toolbar"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "width 300"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "height 200"), events.end());

    RunJs("window.opened.close(); 1");
    EXPECT_TRUE(SpinUntil([&] { return std::find(events.begin(), events.end(), "closing") != events.end(); }));
    target.reset();
    gtk_widget_destroy(targetWindow);
}

TEST_F(NewWindowTest, UnansweredRequestOpensAPlainWindow)
{
    auto toplevels = [] {
        GList* list = gtk_window_list_toplevels();
        int shown = 0;
        for (GList* l = list; l; l = l->next)
            shown += gtk_widget_get_visible(GTK_WIDGET(l->data)) ? 1 : 0;
        g_list_free(list);
        return shown;
    };
    int before = toplevels();
    EXPECT_EQ(RunJs("window.opened = window.open('/popup'); window.opened ? 'window' : 'null'"), "window");
    ASSERT_TRUE(SpinUntil([&] { return server.RequestCount("/popup") == 1 && toplevels() == before + 1; }));
    RunJs("window.opened.close(); 1");
    EXPECT_TRUE(SpinUntil([&] { return toplevels() == before; }));
}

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
