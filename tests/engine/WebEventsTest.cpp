// The main web view's events on a real main window with a fake browser: address hooks and
// the cancel they decide, address bars, title and status labels, Back and Forward buttons,
// the new-window policies, and the page's window requests.
#include "engine/Button.h"
#include "engine/Elements.h"
#include "engine/MainWindow.h"
#include "platform/ProcessFolders.h"
#include "platform/WebBrowser.h"
#include "support/FakeWebBrowser.h"
#include "support/GtkTestUtils.h"
#include "support/RecordingDesktop.h"
#include "support/ScratchDir.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fab::test {
namespace {

// A label that keeps every caption it is given.
class TCaptionLabel : public TXLabel {
public:
    using TXLabel::TXLabel;
    // The base method is not called, so the test sees the captions sent to the label and not what
    // it would draw.
    void SetCaption(const std::string& text) override { Captions.push_back(text); }
    std::vector<std::string> Captions;
};

// An address bar bound to whatever browser the test names; it keeps every address shown and
// every text set, so that hooks can mark that they fired.
class TAddressEdit : public TXEdit {
public:
    using TXEdit::TXEdit;
    // The main window's events use this to decide which edits follow a browser; a null result
    // leaves the edit out.
    TWebBrowser* BoundBrowser() override { return Bound; }
    void ShowAddress(const std::string& url) override { Shown.push_back(url); }
    // Takes the place of the real command, so the parameter of a hook's "Set Text" action ends up
    // here and the order of the entries is the order in which the hooks fired.
    void SetTextCommand(const std::string& p) override { Texts.push_back(p); }
    TWebBrowser* Bound = nullptr;
    std::vector<std::string> Shown;
    std::vector<std::string> Texts;
};

// Handed to the main window in its options, so that the labels and edits it builds from the
// description are the recording ones. The casts in the fixture's Edit and Label rely on this.
class TEventFactory : public TElementFactory {
public:
    std::unique_ptr<TXLabel> MakeLabel(TWXFabrikor& owner) override { return std::make_unique<TCaptionLabel>(owner); }
    std::unique_ptr<TXEdit> MakeEdit(TWXFabrikor& owner) override { return std::make_unique<TAddressEdit>(owner); }
};

// A hook whose action marks the edit "Mark" with its own name.
std::vector<std::string> Hook(const std::string& pattern, const std::string& source, const std::string& cancel,
                              const std::string& mark, const std::string& fuzzy = "0")
{
    // The block brings its own "end"; the caller supplies the surrounding "Object=Hooks" and the
    // "end" that closes it. The "; unread" line sits among the keys to show that it does not
    // disturb them.
    return {"Hook=" + pattern, "; unread", "Source=" + source, "Cancel=" + cancel, "Fuzzy=" + fuzzy,
            "Target=Mark", "Command=Set Text", "Parameter=" + mark, "end"};
}

// Builds a main window from a description written to a scratch folder, with a fake browser in
// place of WebKit. Tests raise browser events through m_web and read what the recording elements
// received. Make must come first, as m_web and the elements exist only after it.
class WebEventsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        // The trailing slash is part of the value; the last test takes it off again to form the
        // folder it expects. It is set before a window is made, because the description lies in
        // this folder.
        BaseDir = m_dir.path().string() + "/";
    }

    void TearDown() override
    {
        // The window goes first, while the folder setting it was made with still holds. BaseDir is
        // shared by the whole process, so it is emptied for the next test.
        m_main.reset();
        BaseDir.clear();
    }

    // The project: a main dialog, a web view with the given keys and hooks, an address bar
    // "Address", a mark edit, labels of both styles and whatever else the test adds.
    TWXMainWindow& Make(const std::vector<std::string>& webKeys, const std::vector<std::string>& more = {})
    {
        std::vector<std::string> lines{"Object=MainDialog", "Width=800", "Height=500", "NormalState=Normal",
                                       "PoppedState=Popped"};
        // Keys collected by WriteSkin land inside the main dialog's block, so WriteSkin has to be
        // called before Make.
        lines.insert(lines.end(), m_dialogKeys.begin(), m_dialogKeys.end());
        for (const char* line : {"end", "Object=Web", "Left=100", "Top=50", "Width=600", "Height=400",
                                 "Startpage=http://127.0.0.1:9/start.html"})
            lines.push_back(line);
        // These lines come before the "end" that closes the web view, so an "Object=Hooks" among
        // them is nested in the view.
        lines.insert(lines.end(), webKeys.begin(), webKeys.end());
        // "Plain" differs from "Title" only in the letter case of its style, which lets a test
        // show that the comparison is exact.
        for (const std::string& tail : std::vector<std::string>{
                 "end", "Object=Edit", "Name=Address", "end", "Object=Edit", "Name=Other", "end", "Object=Edit",
                 "Name=Mark", "end", "Object=Label", "Name=Title", "Style=Page Title", "end", "Object=Label",
                 "Name=Status", "Style=Status", "end", "Object=Label", "Name=Plain", "Style=page title", "end"})
            lines.push_back(tail);
        lines.insert(lines.end(), more.begin(), more.end());
        std::string text = "[test]\r\n\r\n";
        for (const auto& line : lines)
            text += line + "\r\n";
        // A second Make in the same test replaces the description of the first.
        m_dir.write("Config.WYV", text);

        TMainWindowOptions options;
        options.ExecutableName = "/opt/Test Browser.bin";
        options.Desktop = m_desktop;
        options.Factory = std::make_unique<TEventFactory>();
        // Ownership passes to the main window. The fixture keeps a bare pointer, which is valid
        // only as long as that window's browser lives.
        options.MakeBrowser = [this](const TSettingsStore*) {
            auto web = std::make_unique<FakeWebBrowser>();
            m_web = web.get();
            return web;
        };
        // The new window is complete before the assignment destroys the previous one, so m_web
        // already refers to the new browser when the old one goes.
        m_main = std::make_unique<TWXMainWindow>(std::move(options));
        m_main->OnTerminate = [this] { ++m_terminations; };
        // The edits are created by the window's constructor, so they can be bound only now.
        // "Other" stays unbound as the counterexample.
        Edit("Address").Bound = m_web;
        Edit("Other").Bound = nullptr;
        // Drops captions given while the window was being built, so that tests see just those
        // caused by their own events.
        for (const char* label : {"Title", "Status", "Plain"})
            Label(label).Captions.clear();
        return *m_main;
    }

    // The name must be in the description. An object of another kind makes the cast throw
    // std::bad_cast, which fails the test.
    TAddressEdit& Edit(const std::string& name) { return dynamic_cast<TAddressEdit&>(*m_main->FindObject(name)); }
    TCaptionLabel& Label(const std::string& name) { return dynamic_cast<TCaptionLabel&>(*m_main->FindObject(name)); }
    TXButton& Button(const std::string& name) { return dynamic_cast<TXButton&>(*m_main->FindObject(name)); }

    // Writes a skin image of the main window's size.
    void WriteSkin(const std::string& name, int width, int height)
    {
        GdkPixbuf* skin = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
        // The colour is packed as red, green, blue, alpha; the alpha byte has no effect on an
        // image without an alpha channel.
        gdk_pixbuf_fill(skin, 0x336699ff);
        ASSERT_TRUE(gdk_pixbuf_save(skin, (m_dir.path() / name).c_str(), "bmp", nullptr, nullptr));
        g_object_unref(skin);
        // The key waits here until the next Make writes it into the description.
        m_dialogKeys.push_back("Bitmap=" + name);
    }

    ScratchDir m_dir;
    std::vector<std::string> m_dialogKeys;
    std::shared_ptr<RecordingDesktop> m_desktop = std::make_shared<RecordingDesktop>();
    std::unique_ptr<TWXMainWindow> m_main;
    FakeWebBrowser* m_web = nullptr;
    int m_terminations = 0;
};

using TMarks = std::vector<std::string>;

TEST_F(WebEventsTest, AddressHooksDecideTheCancelAndTheAddressBarsFollowTheTopPagesNavigations)
{
    std::vector<std::string> web{"Object=Hooks"};
    for (const auto& hook : {Hook("http://a/", "URL", "1", "a cancels"), Hook("http://b/", "URL", "1", "b cancels"),
                             Hook("b/", "URL", "0", "b goes on", "1"), Hook("http://t/", "Title Change", "1", "title")})
        web.insert(web.end(), hook.begin(), hook.end());
    web.push_back("end");
    Make(web);

    struct Case {
        std::string Url;
        std::string Frame;
        bool Initial;
        bool TopDocument;
        bool Cancel;
        TMarks Marks;
        bool Shown;
    };
    const std::vector<Case> cases{
        {"http://a/", "", false, true, true, {"a cancels"}, false},
        {"http://b/", "", false, true, false, {"b cancels", "b goes on"}, true},
        {"http://c/", "", false, true, false, {}, true},
        {"http://c/", "side", false, true, false, {}, false},
        {"http://a/", "side", false, true, true, {"a cancels"}, false},
        {"http://a/", "", true, true, false, {}, true},
        {"http://a/", "", false, false, true, {"a cancels"}, false},
        {"http://c/", "", false, false, false, {}, false},
        {"http://t/", "", false, true, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Url + " frame=" + c.Frame + (c.Initial ? " initial" : "") + (c.TopDocument ? "" : " sub-frame"));
        // The recorders add up, so they are emptied before each case to compare the effect of one
        // navigation.
        Edit("Mark").Texts.clear();
        Edit("Address").Shown.clear();
        const TBeforeNavigate answer = m_web->RaiseBeforeNavigate(c.Url, c.Frame, c.Initial, c.TopDocument);
        EXPECT_EQ(answer.Cancel, c.Cancel);
        EXPECT_EQ(Edit("Mark").Texts, c.Marks);
        EXPECT_EQ(Edit("Address").Shown, c.Shown ? TMarks{c.Url} : TMarks{});
    }
    Edit("Address").Shown.clear();
    m_web->RaiseLoad("http://c/redirected");
    EXPECT_EQ(Edit("Address").Shown, (TMarks{"http://c/redirected"})) << "the committed page corrects the bars";
    EXPECT_TRUE(Edit("Other").Shown.empty()) << "an edit bound to no browser stays";
}

TEST_F(WebEventsTest, HooksOfAStatesWebBlockJoinTheViewsHooksEachTimeTheStateIsApplied)
{
    std::vector<std::string> state{"Object=State", "Name=Hooked", "Object=Web", "Object=Hooks"};
    for (const auto& hook : {Hook("http://s/", "URL", "1", "state hook")})
        state.insert(state.end(), hook.begin(), hook.end());
    // The first "end" closes the hooks, the second the web block, and "endState" the state.
    state.insert(state.end(), {"end", "end", "endState"});
    Make({}, state);
    // Reading the state's description is not enough to activate its hook; it takes part once the
    // state is applied.
    EXPECT_FALSE(m_web->RaiseBeforeNavigate("http://s/").Cancel);
    EXPECT_TRUE(Edit("Mark").Texts.empty());
    m_main->ChangeState("Hooked");
    EXPECT_TRUE(m_web->RaiseBeforeNavigate("http://s/").Cancel);
    EXPECT_EQ(Edit("Mark").Texts, (TMarks{"state hook"}));
    Edit("Mark").Texts.clear();
    // Applying the same state again does not replace the hook added before, so a single navigation
    // now runs two copies. With the marks cleared above, both entries come from this one
    // navigation.
    m_main->ChangeState("Hooked");
    EXPECT_TRUE(m_web->RaiseBeforeNavigate("http://s/").Cancel);
    EXPECT_EQ(Edit("Mark").Texts, (TMarks{"state hook", "state hook"})) << "each application adds a copy";
}

TEST_F(WebEventsTest, TitlesAndStatusTextsRunTheirHooksOnceAndSilentStatusHooksKeepTheLabels)
{
    std::vector<std::string> web{"Object=Hooks"};
    for (const auto& hook : {Hook("Hello", "Title Change", "0", "title"), Hook("quiet", "Silent Status", "0", "silent"),
                             Hook("loud", "Status", "0", "loud")})
        web.insert(web.end(), hook.begin(), hook.end());
    web.push_back("end");
    Make(web);

    m_web->RaiseTitleChange("");
    EXPECT_TRUE(Label("Title").Captions.empty()) << "an empty first title equals the empty last one";
    m_web->RaiseTitleChange("Hello");
    // A title equal to the last one is ignored, so the label gets one caption and the hook runs
    // once.
    m_web->RaiseTitleChange("Hello");
    EXPECT_EQ(Label("Title").Captions, (TMarks{"Hello"}));
    EXPECT_EQ(Edit("Mark").Texts, (TMarks{"title"}));
    EXPECT_EQ(m_main->MainWeb->LastTitle, "Hello");
    m_web->RaiseTitleChange("Other");
    EXPECT_EQ(Label("Title").Captions, (TMarks{"Hello", "Other"})) << "with or without a hook";
    EXPECT_TRUE(Label("Plain").Captions.empty()) << "the style is compared exactly";
    EXPECT_TRUE(Label("Status").Captions.empty());

    Edit("Mark").Texts.clear();
    m_web->RaiseStatusTextChange("loud");
    // A silent hook runs its action but keeps the text from the label. The repeat does nothing, so
    // a silenced text counts as the last one too.
    m_web->RaiseStatusTextChange("quiet");
    m_web->RaiseStatusTextChange("quiet");
    m_web->RaiseStatusTextChange("plain");
    EXPECT_EQ(Label("Status").Captions, (TMarks{"loud", "plain"}));
    EXPECT_EQ(Edit("Mark").Texts, (TMarks{"loud", "silent"}));
    EXPECT_EQ(m_main->MainWeb->LastStatusText, "plain");
}

TEST_F(WebEventsTest, CommandStatesEnableOnlyTheButtonsOfExactlyMainWebBackOrForward)
{
    // Each button holds one nested action, hence two "end" lines: one for the action and one for
    // the button.
    auto button = [](const std::string& name, const std::string& target, const std::string& command) {
        return std::vector<std::string>{"Object=Button", "Name=" + name, "Object=Action", "Target=" + target,
                                        "Command=" + command, "end", "end"};
    };
    std::vector<std::string> more;
    // "LowBack" has the right command with a target in another letter case, and "Home" the right
    // target with another command. Both must stay enabled, as target and command have to match
    // together.
    for (const auto& b : {button("Back", "Main Web", "Back"), button("Forward", "Main Web", "Forward"),
                          button("LowBack", "main web", "Back"), button("Home", "Main Web", "Home")})
        more.insert(more.end(), b.begin(), b.end());
    Make({}, more);
    auto enabled = [&](const std::string& name) { return Button(name).ImageButton->Enabled(); };

    m_web->RaiseCommandStateChange(CSC_NAVIGATEBACK, false);
    EXPECT_FALSE(enabled("Back"));
    EXPECT_TRUE(enabled("Forward"));
    EXPECT_TRUE(enabled("LowBack")) << "another letter case is not the main web view";
    EXPECT_TRUE(enabled("Home"));
    m_web->RaiseCommandStateChange(CSC_NAVIGATEFORWARD, false);
    EXPECT_FALSE(enabled("Forward"));
    // Sent with true while Back is disabled, so a number wrongly taken for Back would show by
    // enabling it.
    m_web->RaiseCommandStateChange(7, true);
    EXPECT_FALSE(enabled("Back")) << "other command numbers change nothing";
    m_web->RaiseCommandStateChange(CSC_NAVIGATEBACK, true);
    EXPECT_TRUE(enabled("Back"));
    EXPECT_FALSE(enabled("Forward"));
}

TEST_F(WebEventsTest, NewWindowPoliciesCancelKeepTheViewOrLeaveTheRequestToTheBrowser)
{
    // Cancel and SameWindow both false with no target is the answer that leaves the request to the
    // browser. The lower-case "cancel" gives it as well, because policy names are compared
    // exactly.
    const struct {
        std::string Policy;
        bool Cancel;
        bool SameWindow;
    } cases[]{{"Cancel", true, false}, {"Same Window", false, true}, {"New Process", false, false},
              {"cancel", false, false}, {"", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Policy);
        // Each policy gets a newly built window, so no answer or related view is carried over from
        // the case before.
        Make({"NewWindow=" + c.Policy});
        const TNewWindow answer = m_web->RaiseNewWindow("http://127.0.0.1:9/new.html");
        EXPECT_EQ(answer.Cancel, c.Cancel);
        EXPECT_EQ(answer.SameWindow, c.SameWindow);
        EXPECT_EQ(answer.Target, nullptr);
        EXPECT_TRUE(m_web->Related.empty());
    }
}

TEST_F(WebEventsTest, AllowOpensAFurtherMainWindowThatTakesThePageAndOnlyHidesWhenClosed)
{
    Make({"NewWindow=Allow", "UserAgent=Kept Agent"});
    // Counted after Make, so the expected rise is one, for the further window alone.
    const int before = TWXMainWindow::InstanceCount;
    const TNewWindow answer = m_web->RaiseNewWindow("http://127.0.0.1:9/new.html");
    ASSERT_EQ(m_web->Related.size(), 1u);
    // The further window's browser is made as a related view of the first one, and the same object
    // must be the answer's target for the page to load into it.
    FakeWebBrowser& further = *m_web->Related.front();
    EXPECT_EQ(answer.Target, &further);
    EXPECT_FALSE(answer.Cancel);
    EXPECT_EQ(TWXMainWindow::InstanceCount, before + 1);

    GtkWidget* window = gtk_widget_get_toplevel(further.Widget());
    ASSERT_TRUE(GTK_IS_WINDOW(window));
    EXPECT_NE(GTK_WINDOW(window), m_main->Window());
    EXPECT_TRUE(gtk_widget_get_visible(window)) << "shown before the page arrives";
    EXPECT_EQ(further.Calls, std::vector<std::string>{}) << "no start page to replace the new one";
    // The web view's keys name a user agent, so an empty value here shows that the further window
    // did not apply it.
    EXPECT_TRUE(further.Agent.empty()) << "no user-agent scan for a further window";
    EXPECT_EQ(TWXMainWindow::First(), m_main.get());

    ASSERT_TRUE(further.OnWindowClosing);
    further.OnWindowClosing();
    // The widget pointer can still be used here because closing hides the window and does not
    // destroy it at once.
    EXPECT_FALSE(gtk_widget_get_visible(window));
    EXPECT_EQ(m_terminations, 0) << "only the first main window ends the program";
    // The same request from the first window's browser does reach OnTerminate, and the count goes
    // from 0 to 1.
    m_web->OnWindowClosing();
    EXPECT_EQ(m_terminations, 1);
}

TEST_F(WebEventsTest, AFurtherWindowThatCannotReadTheDescriptionLeavesTheRequestToTheBrowser)
{
    Make({"NewWindow=Allow"});
    // Written after Make, so the first window was built from a good description. The further
    // window reads the file again and meets a label block that has no "end".
    m_dir.write("Config.WYV", "[test]\r\n\r\nObject=Label\r\nName=Unended\r\n");
    const TNewWindow answer = m_web->RaiseNewWindow("http://127.0.0.1:9/new.html");
    // All three fields keep the values that mean no decision, so a failed further window neither
    // blocks the page nor redirects it.
    EXPECT_EQ(answer.Target, nullptr);
    EXPECT_FALSE(answer.Cancel);
    EXPECT_FALSE(answer.SameWindow);
}

TEST_F(WebEventsTest, ToolBarRequestsChangeToTheNormalOrPoppedState)
{
    Make({}, {"Object=State", "Name=Normal", "end", "endState", "Object=State", "Name=Popped", "end", "endState"});
    // Set by hand so that the check below can see that the change of state clears it.
    m_main->SetStateFlag = true;
    m_web->OnToolBar(false);
    EXPECT_EQ(m_main->CurrentState, "Popped");
    EXPECT_FALSE(m_main->SetStateFlag);
    m_web->OnToolBar(true);
    EXPECT_EQ(m_main->CurrentState, "Normal");
    // The state's name is looked up at each request, so emptying it here affects the next one. The
    // window was in "Normal" and has to stay there.
    m_main->MainDialog->PoppedState.clear();
    m_web->OnToolBar(false);
    EXPECT_EQ(m_main->CurrentState, "Normal") << "an empty state name applies nothing";
}

TEST_F(WebEventsTest, WindowRequestsMoveAndSizeTheWindowAroundTheWebPanel)
{
    // Must come before Make, which writes the bitmap's key into the dialog's block.
    WriteSkin("events-skin.bmp", 800, 500);
    Make({});
    m_main->Show();
    ASSERT_TRUE(SpinUntil([&] { return gtk_widget_get_mapped(m_main->WindowWidget); }));
    m_web->RaiseLoad("http://127.0.0.1:9/start.html");
    ASSERT_EQ(m_main->Width(), 800);
    ASSERT_EQ(m_main->WebPanelBounds().width, 600);
    // The skin around the web panel keeps its size; the page's size becomes the panel's.
    m_web->OnWindowSetWidth(500);
    EXPECT_EQ(m_main->Width(), 700);
    // The skin takes 500 - 400 = 100 of the height, so 300 gives 300 + 100 = 400.
    m_web->OnWindowSetHeight(300);
    EXPECT_EQ(m_main->Height(), 400);
    // Positions are those of the window itself; no skin margin is added as it is for the sizes.
    m_web->OnWindowSetLeft(40);
    m_web->OnWindowSetTop(30);
    EXPECT_EQ(m_main->Left(), 40);
    EXPECT_EQ(m_main->Top(), 30);

    m_web->OnFullScreen(true);
    // Maximising is carried out by the window manager, which answers later, so both directions are
    // polled.
    EXPECT_TRUE(SpinUntil([&] { return m_main->IsMaximized(); }, 3000));
    m_web->OnFullScreen(false);
    EXPECT_TRUE(SpinUntil([&] { return !m_main->IsMaximized(); }, 3000));
}

TEST_F(WebEventsTest, ExternalCallsFromTheFakeViewReachTheFirstMainWindow)
{
    Make({});
    // The text is split at the first two commas into target, command and parameter, and the spaces
    // around each part are dropped. The third comma belongs to the parameter, which arrives as "a,
    // b".
    EXPECT_TRUE(m_web->RaiseExternalCall(TScriptMethod::Command, "Mark, Set Text ,a, b ").Ok);
    EXPECT_EQ(Edit("Mark").Texts, (TMarks{"a, b"}));
    // The tag that names no known object becomes empty text, while the folder's tag is replaced
    // inside the brackets, which are kept as they stand.
    const TScriptResult value = m_web->RaiseExternalCall(TScriptMethod::GetValue, "<_Nothing.url_>[<_currentdir_>]");
    EXPECT_TRUE(value.Ok);
    // The folder is given without its closing slash, so the last character of BaseDir is cut off
    // for the comparison.
    EXPECT_EQ(value.Value, "[" + BaseDir.substr(0, BaseDir.size() - 1) + "]");
}

}
}
