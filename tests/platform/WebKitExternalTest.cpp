// window.external: calls reach the handler synchronously, and only the view's top document
// is taken as the top document.
#include "platform/ProcessFolders.h"
#include "support/ScratchDir.h"
#include "WebViewTest.h"

namespace fab::test {
namespace {

class ExternalTest : public WebViewTest {
protected:
    // The base class runs first so that the browser is there to take the handler.
    void SetUp() override
    {
        WebViewTest::SetUp();
        // Records the call before answering, so refused calls are counted too. The text "fail"
        // gives an error, GetValue echoes its text, and other methods succeed with an empty text.
        browser->OnExternalCall = [this](const TScriptCall& call) {
            calls.push_back(call);
            if (call.Text == "fail")
                return TScriptResult::Failure("Refused by the engine");
            return TScriptResult::Success(call.Method == TScriptMethod::GetValue ? "value of " + call.Text : "");
        };
    }
    std::vector<TScriptCall> calls;
};

// tryCall turns both outcomes into text, "ok:" with the result or "error:" with the message, so a
// thrown exception can be compared like a value.
constexpr const char* kCallingPage =
    "<html><body><script>"
    "function tryCall(method, text) {"
    "  try { var r = window.external[method](text); return 'ok:' + r; } catch (e) { return 'error:' + e.message; }"
    "}"
    "</script></body></html>";

TEST_F(ExternalTest, TopDocumentCallsAreSynchronousAndTrusted)
{
    server.AddPage("/top", kCallingPage);
    ASSERT_TRUE(Load(server.Url("/top")));
    EXPECT_EQ(RunJs("tryCall('WX2GetValue', '<_state_>')"), "ok:value of <_state_>");
    EXPECT_EQ(RunJs("tryCall('WX2Command', 'Main Web, Back')"), "ok:undefined");
    EXPECT_EQ(RunJs("tryCall('WX2Command', 'fail')"), "error:Refused by the engine");
    EXPECT_EQ(RunJs("tryCall('WX2GetValue', null)"), "ok:value of ");
    // A value that cannot become a text fails the call in the page, and nothing is asked.
    EXPECT_EQ(RunJs("try { window.external.WX2Command(Symbol('s')); 'ran' } catch (e) { e instanceof TypeError ? 'type error' : String(e) }"),
              "type error");
    ASSERT_EQ(calls.size(), 4u);
    for (const TScriptCall& call : calls) {
        EXPECT_TRUE(call.FromTopDocument);
        EXPECT_EQ(call.CommittedAddress, server.Url("/top"));
        EXPECT_EQ(call.Browser, browser.get());
    }
    EXPECT_EQ(calls[0].Method, TScriptMethod::GetValue);
    EXPECT_EQ(calls[1].Method, TScriptMethod::Command);
    EXPECT_EQ(calls[1].Text, "Main Web, Back");
}

TEST_F(ExternalTest, LocalFileTopDocumentIsTrusted)
{
    ScratchDir dir;
    auto file = dir.write("page.html", kCallingPage);
    ASSERT_TRUE(Load(file.string()));
    // Unless escaped on the way, these characters would split a query or start a percent escape.
    EXPECT_EQ(RunJs("tryCall('WX2GetValue', 'a&b=c d%')"), "ok:value of a&b=c d%");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].FromTopDocument);
    EXPECT_EQ(calls[0].CommittedAddress, browser->LocationURL());
}

TEST_F(ExternalTest, SubFramesAreNeverTheTopDocument)
{
    LocalHttpServer other;
    server.AddPage("/top", std::string(kCallingPage) + "<iframe id='same' src='/inner'></iframe>"
                   + "<iframe id='cross' src='" + other.Url("/inner") + "'></iframe>");
    server.AddPage("/inner", kCallingPage);
    other.AddPage("/inner", kCallingPage);
    ASSERT_TRUE(Load(server.Url("/top")));
    ASSERT_TRUE(SpinUntil([&] { return other.RequestCount("/inner") == 1 && server.RequestCount("/inner") == 1; }));
    SpinFor(200);

    EXPECT_EQ(RunJs("document.getElementById('same').contentWindow.tryCall('WX2GetValue', 'same')"), "ok:value of same");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].FromTopDocument);

    calls.clear();
    // A cross-origin frame calls its own window.external and reaches for the top document's.
    other.AddPage("/caller",
                  "<html><body><script>"
                  "window.external.WX2GetValue('own');"
                  "var stolen = 'blocked'; try { stolen = parent.external.WX2GetValue('p'); } catch (e) {}"
                  "parent.postMessage(stolen, '*');"
                  "</script></body></html>");
    RunJs("window.received = ''; window.addEventListener('message', function (e) { window.received = String(e.data); });"
          "document.getElementById('cross').src = '" + other.Url("/caller") + "'; 1");
    ASSERT_TRUE(SpinUntil([&] { return RunJs("window.received") != ""; }));
    EXPECT_EQ(RunJs("window.received"), "blocked");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].FromTopDocument);
    EXPECT_EQ(calls[0].CommittedAddress, server.Url("/top"));
    EXPECT_EQ(calls[0].Text, "own");
}

// A file of the base folder is a local page only while it exists as a regular file; a missing
// one shows our own error page, whose text is escaped and which is never local.
TEST_F(ExternalTest, OnlyAnExistingFileOfTheBaseFolderIsLocalAndTheErrorPageIsNot)
{
    ScratchDir dir;
    BaseDir = dir.path().string() + "/";
    auto file = dir.write("page.html", kCallingPage);
    dir.write("sub/keep.txt", "");
    ASSERT_TRUE(Load(file.string()));
    EXPECT_EQ(RunJs("tryCall('WX2GetValue', 'x')"), "ok:value of x");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].FromTopDocument);
    EXPECT_TRUE(calls[0].LocalPage);

    ASSERT_TRUE(Load("file://" + BaseDir + "x%3Cb%3Ebold%3C/b%3E%3Cscript%3Edocument.title='ran'%3C/script%3E.html"));
    EXPECT_EQ(RunJs("document.title"), "Page not shown");
    EXPECT_EQ(RunJs("String(document.querySelectorAll('b, script').length)"), "0");
    EXPECT_NE(RunJs("document.body.textContent").find("x<b>bold</b>"), std::string::npos);
    EXPECT_EQ(browser->LocationURL().rfind("file://" + BaseDir, 0), 0u) << "the address stays in the base folder";
    calls.clear();
    // No script of a page runs in it; the program's own still finds it no project page.
    RunJs("window.external.WX2GetValue('y'); 1");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].LocalPage);

    calls.clear();
    ASSERT_TRUE(Load("file://" + BaseDir + "sub/"));
    RunJs("window.external.WX2GetValue('z'); 1");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].FromTopDocument);
    EXPECT_FALSE(calls[0].LocalPage) << "a folder is no page of the project";
    BaseDir.clear();
}

// The bridge makes no request of the page's, so a page that allows itself none keeps it.
TEST_F(ExternalTest, APageThatForbidsItsOwnRequestsKeepsTheBridge)
{
    server.AddPage("/strict", std::string("<html><head><meta http-equiv='Content-Security-Policy' "
                                          "content=\"default-src 'none'; script-src 'unsafe-inline'\"></head>")
                                  + "<body><script>window.answer = window.external.WX2GetValue('strict');</script></body></html>");
    ASSERT_TRUE(Load(server.Url("/strict")));
    EXPECT_EQ(RunJs("String(window.answer)"), "value of strict");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].FromTopDocument);
}

TEST_F(ExternalTest, WithoutAHandlerTheCallFails)
{
    browser->OnExternalCall = nullptr;
    server.AddPage("/top", kCallingPage);
    ASSERT_TRUE(Load(server.Url("/top")));
    // With no handler the page gets an exception, not an undefined that would look like success.
    EXPECT_EQ(RunJs("tryCall('WX2GetValue', 'x')").rfind("error:", 0), 0u);
}

// A frame of a project page is no project page, whatever its own address.
TEST_F(ExternalTest, AFrameOfALocalPageIsRestricted)
{
    ScratchDir dir;
    BaseDir = dir.path().string() + "/";
    // File pages are of no origin that another shares, so the frame calls on its own.
    dir.write("inner.html", "<html><body><script>parent.postMessage(String(window.external.WX2GetValue('inner')), '*');"
                            "</script></body></html>");
    auto top = dir.write("top.html", std::string(kCallingPage) + "<script>window.received = '';"
                         "window.addEventListener('message', function (e) { window.received = String(e.data); });</script>"
                         "<iframe src='inner.html'></iframe>");
    ASSERT_TRUE(Load(top.string()));
    ASSERT_TRUE(SpinUntil([&] { return RunJs("window.received") == "value of inner"; }));
    EXPECT_EQ(RunJs("tryCall('WX2GetValue', 'top')"), "ok:value of top");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].FromTopDocument);
    EXPECT_FALSE(calls[0].LocalPage);
    EXPECT_TRUE(calls[1].FromTopDocument);
    EXPECT_TRUE(calls[1].LocalPage);
    BaseDir.clear();
}

// A function kept from a document that its frame has left calls with that document's rights,
// which are none now: neither the frame's next document's nor the top document's.
TEST_F(ExternalTest, AFunctionKeptFromADocumentItsFrameLeftDoesNothing)
{
    server.AddPage("/top", std::string(kCallingPage) + "<iframe id='f' src='/inner'></iframe>");
    server.AddPage("/inner", kCallingPage);
    server.AddPage("/next", kCallingPage);
    ASSERT_TRUE(Load(server.Url("/top")));
    ASSERT_TRUE(SpinUntil([&] { return RunJs("String(!!document.getElementById('f').contentWindow.tryCall)") == "true"; }));
    RunJs("window.kept = document.getElementById('f').contentWindow.external.WX2GetValue;"
          "window.keptCommand = window.external.WX2Command; 1");
    EXPECT_EQ(RunJs("String(window.kept('before'))"), "value of before");
    RunJs("document.getElementById('f').src = '/next'; 1");
    ASSERT_TRUE(SpinUntil([&] { return server.RequestCount("/next") == 1; }));
    ASSERT_TRUE(SpinUntil([&] {
        return RunJs("String(document.getElementById('f').contentWindow.location.pathname)") == "/next"
            && RunJs("String(!!document.getElementById('f').contentWindow.tryCall)") == "true";
    }));
    calls.clear();
    EXPECT_EQ(RunJs("try { window.kept('after'); 'ran' } catch (e) { 'refused: ' + e.message }"),
              "refused: This document may not call window.external");
    EXPECT_EQ(RunJs("document.getElementById('f').contentWindow.tryCall('WX2GetValue', 'own')"), "ok:value of own");
    ASSERT_EQ(calls.size(), 1u) << "only the frame's own document reached the program";
    EXPECT_EQ(calls[0].Text, "own");
}

// The error page shows a failing address that the engine keeps as it was typed as text, never as
// markup.
TEST_F(ExternalTest, TheErrorPageShowsRawMarkupInItsAddressAsText)
{
    const std::string address = "nosuchscheme:<b>bold</b><img src=x onerror=\"document.title='ran'\">";
    browser->Navigate(address);
    ASSERT_TRUE(SpinUntil([&] { return RunJs("document.title") == "Page not shown"; }));
    EXPECT_EQ(RunJs("String(document.querySelectorAll('b, img, script').length)"), "0");
    EXPECT_NE(RunJs("document.body.textContent").find("<b>bold</b>"), std::string::npos) << RunJs("document.body.innerHTML");
}

// A named frame is navigated by a script of the browser's own: neither the address nor the
// frame's name can end its string and add a script of its own.
TEST_F(ExternalTest, ATargetFramesNameAndAddressStayInsideTheirStrings)
{
    server.AddPage("/top", "<html><body><iframe name='f' src='about:blank'></iframe></body></html>");
    ASSERT_TRUE(Load(server.Url("/top")));
    const struct {
        std::string Address;
        std::string Frame;
    } cases[]{
        {server.Url("/x\\\");document.title='address';//"), "f"},
        {server.Url("/x\"\u2028document.title='line';//"), "f"},
        {server.Url("/y"), "f\\\");document.title='frame';//"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address + " in " + c.Frame);
        browser->Navigate(c.Address, TNavigateOptions{0, c.Frame, false});
        SpinFor(300);
        EXPECT_EQ(RunJs("document.title"), "");
    }
}

// A project page whose load stops after its commit is no longer taken for one.
TEST_F(ExternalTest, ALocalDocumentThatFailsAfterItsCommitLosesItsVerdict)
{
    ScratchDir dir;
    BaseDir = dir.path().string() + "/";
    auto big = dir.write("big.html", std::string(kCallingPage) + "<p>" + std::string(64 << 20, 'x') + "</p>");
    bool stopped = false;
    browser->OnNavigateComplete = [&](const std::string&) {
        if (!stopped) {
            stopped = true;
            browser->Stop();
        }
    };
    browser->Navigate(big.string());
    ASSERT_TRUE(SpinUntil([&] { return stopped && !browser->Busy(); }, 20000));
    RunJs("window.external.WX2GetValue('after'); 1");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].FromTopDocument);
    EXPECT_FALSE(calls[0].LocalPage);
    BaseDir.clear();
}

}
}
