// window.external in real WebKit views of a real main window: pages from 127.0.0.1 and local
// pages under the base folder call WX2Command and WX2GetValue, and only a local page's top
// document may start programs or run scripts through a navigation.
#include "MainWindowFixture.h"

#include "engine/Elements.h"

namespace fab::test {
namespace {

// Absence of a launch is hard to wait for, so the calling pages end with a navigation to
// /done.html. Once the server sees that request, the earlier calls have been made and their
// effects can be judged.
class WebToWXPageTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_server.AddPage("/done.html", "<html><head><title>Done</title></head><body>done</body></html>");
    }

    // A page whose script runs the calls and then navigates to /done.html.
    std::string CallingPage(const std::vector<std::string>& commands, const std::string& body = {}) const
    {
        // The calls run in the given order in one script, the navigation last; placed earlier, it
        // could end the wait before the calls under test were made.
        std::string script;
        for (const std::string& command : commands)
            script += "window.external.WX2Command(" + Quoted(command) + ");";
        script += "window.external.WX2Command(" + Quoted("Main Web,Navigate to Target," + m_server.Url("/done.html"))
                  + ");";
        return "<html><head><title>Calling</title></head><body>" + body + "<script>" + script
               + "</script></body></html>";
    }

    // Makes a JavaScript string literal, escaping quotes and backslashes: a"b becomes "a\"b". Line
    // breaks are not escaped, so the text must be a single line.
    static std::string Quoted(const std::string& text)
    {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + "\"";
    }

    // Shows a project whose start page is the address and waits until a call brought /done.html.
    void ShowAndWaitForDone(const std::string& start, const std::vector<std::string>& more = {})
    {
        std::vector<std::string> lines{"Object=MainDialog", "Width=420", "Height=300", "end", "Object=Web",
                                       "Left=0", "Top=0", "Width=420", "Height=300", "Startpage=" + start, "end"};
        lines.insert(lines.end(), more.begin(), more.end());
        Make(lines);
        // The server outlives the main window within a test, so a request from an earlier call
        // must not satisfy this wait.
        const int before = m_server.RequestCount("/done.html");
        m_main->Show();
        ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount("/done.html") > before; }, 10000));
        // The request reaches the server before the page is shown, so the load is awaited before
        // tests read the address.
        WaitForLoad();
    }

    // Returns the plain file path, which serves as the start page without a scheme.
    std::string LocalPage(const std::string& name, const std::string& html)
    {
        return m_dir.write(name, html).string();
    }
};

TEST_F(WebToWXPageTest, ARemotePageMayNavigateButNotStartAProgram)
{
    // The same page tries both kinds of call: the navigation succeeds, which proves that the calls
    // arrive, and the program start is refused.
    m_server.AddPage("/remote.html", CallingPage({"Main Dialog,Exec Program,/bin/echo remote"}));
    ShowAndWaitForDone(m_server.Url("/remote.html"));
    EXPECT_TRUE(m_desktop->Launches.empty());
    EXPECT_EQ(m_main->Web().LocationURL(), m_server.Url("/done.html"));
}

TEST_F(WebToWXPageTest, ALocalPageMayStartAProgram)
{
    // Spaces around the command name are dropped, and the comma after "local" belongs to the
    // parameter. The command line is then split at the space, giving one argument, "local,page".
    const std::string page = LocalPage("local.html", CallingPage({"Main Dialog, Exec Program ,/bin/echo local,page"}));
    ShowAndWaitForDone(page);
    ASSERT_EQ(m_desktop->Launches.size(), 1u);
    EXPECT_EQ(m_desktop->Launches[0].Program, "/bin/echo");
    EXPECT_EQ(m_desktop->Launches[0].Arguments, (std::vector<std::string>{"local,page"}));
}

TEST_F(WebToWXPageTest, ASubFrameOfALocalPageIsRestricted)
{
    // The frame's file is itself local, so its place inside another page is what costs it the
    // right to start programs. Its navigation still works and ends the wait.
    LocalPage("frame.html", CallingPage({"Main Dialog,Exec Program,/bin/echo frame"}));
    const std::string page = LocalPage("outer.html", "<html><body><iframe src=\"frame.html\"></iframe></body></html>");
    ShowAndWaitForDone(page);
    EXPECT_TRUE(m_desktop->Launches.empty());
}

TEST_F(WebToWXPageTest, ASecondaryWebViewIsJudgedByItsOwnPage)
{
    // The first block creates the view with its start page, and the state's block gives it a
    // position and size.
    auto side = [](const std::string& start) {
        return std::vector<std::string>{"Object=Toolweb", "Name=Side", "Parent=Main Dialog", "Startpage=" + start,
                                        "end", "Object=State", "Name=Place", "Object=Toolweb", "Name=Side",
                                        "Left=20", "Top=30", "Width=120", "Height=90", "end", "endState"};
    };
    // The main web view shows a local page; the side view's remote page must not borrow it.
    const std::string local = LocalPage("quiet.html", "<html><body>quiet</body></html>");
    m_server.AddPage("/side.html", CallingPage({"Main Dialog,Exec Program,/bin/echo side"}));
    ShowAndWaitForDone(local, side(m_server.Url("/side.html")));
    EXPECT_TRUE(m_desktop->Launches.empty());
    m_main.reset();

    const std::string sidePage = LocalPage("side.html", CallingPage({"Main Dialog,Exec Program,/bin/echo side"}));
    // The roles are swapped: the main view now shows a remote page and the side view a local one.
    // The recorded launches were empty until here, so the single launch comes from this half.
    ShowAndWaitForDone(m_server.Url("/start.html"), side(sidePage));
    ASSERT_EQ(m_desktop->Launches.size(), 1u) << "a local page in a secondary view may start programs";
}

TEST_F(WebToWXPageTest, GetValueReturnsTheCurrentStateAndScriptCommandsOfARemotePageDoNothing)
{
    // A navigation to a script address is one way to run a script, Exec JavaScript the other; the
    // page tries both before it sets its own title. The void keeps the script's result from
    // replacing the document.
    const std::string hijack = "Main Web,Navigate to Target,javascript:void(document.title='hijacked')";
    m_server.AddPage("/value.html",
                     "<html><head><title>Value</title></head><body><script>"
                     "window.external.WX2Command(" + Quoted(hijack) + ");"
                     "window.external.WX2Command(\"Main Web,Exec JavaScript,document.title='hijacked too'\");"
                     "document.title = 'state:' + window.external.WX2GetValue('<_state_>|<_nothing_>');"
                     "</script></body></html>");
    Make({"Object=MainDialog", "Width=420", "Height=300", "end", "Object=Web", "Left=0", "Top=0", "Width=420",
          "Height=300", "Startpage=" + m_server.Url("/value.html"), "end"});
    // Set directly, as the project defines no state of this name, and before Show, so that the
    // page's script finds it when it runs.
    m_main->CurrentState = "Popped";
    m_main->Show();
    ASSERT_TRUE(SpinUntil([&] { return m_main->MainWeb->LastTitle.starts_with("state:"); }, 10000));
    // The title carries the return value out of the page: the state name fills the first place,
    // the unknown name leaves nothing, and the bar between them remains.
    EXPECT_EQ(m_main->MainWeb->LastTitle, "state:Popped|");
    // A refused script leaves no event to wait for, so a late change of the title gets 300 ms to
    // appear.
    SpinFor(300);
    EXPECT_EQ(m_main->Web().LocationName(), "state:Popped|") << "the script address and the script were refused";
}

// The counterpart of the remote case: the same kind of script address is accepted from a local
// page, and the title changing from "Local" to "ran" is the proof.
TEST_F(WebToWXPageTest, ALocalPageMayRunAScriptThroughANavigation)
{
    const std::string page = LocalPage("script.html",
                                       "<html><head><title>Local</title></head><body><script>"
                                       "window.external.WX2Command(\"Main Web,Navigate to Target,"
                                       "javascript:void(document.title='ran')\");"
                                       "</script></body></html>");
    Make({"Object=MainDialog", "Width=420", "Height=300", "end", "Object=Web", "Left=0", "Top=0", "Width=420",
          "Height=300", "Startpage=" + page, "end"});
    m_main->Show();
    EXPECT_TRUE(SpinUntil([&] { return m_main->MainWeb->LastTitle == "ran"; }, 10000));
}

}
}
