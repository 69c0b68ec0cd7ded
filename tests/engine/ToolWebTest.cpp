// Secondary web views without WebKit: their layout, their keys, and what their browser's
// events and their commands do, through a fake browser that raises the events when told.
#include "engine/Action.h"
#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "engine/Hooks.h"
#include "platform/ProcessFolders.h"
#include "support/FakeWebBrowser.h"
#include "support/GtkTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace fab::test {
namespace {

// Checks secondary web views without a real browser, in two parts. The table runs the pure layout
// function on rows of design bounds, alignment and sizes. The event tests load a description
// through a factory that hands out fake browsers, raise browser events on a fake, and then look at
// the calls it recorded, the main web view's fake, and the labels, address bars and buttons that
// should have reacted. Load has to run first in each of these, because it creates the objects that
// View and Fake reach.
struct TLayoutCase {
    const char* Name;
    TBounds Design;
    const char* Alignment;
    int Width, Height, SkinWidth, SkinHeight, DesignWidth, DesignHeight;
    TBounds Expected;
};

class ToolWebLayoutTable : public testing::TestWithParam<TLayoutCase> { };

TEST_P(ToolWebLayoutTable, PlacesByAnchorsGrowthAndProportion)
{
    const TLayoutCase& c = GetParam();
    TToolWebLayoutInput in;
    in.Design = c.Design;
    in.Width = c.Width;
    in.Height = c.Height;
    in.SkinWidth = c.SkinWidth;
    in.SkinHeight = c.SkinHeight;
    in.DesignWidth = c.DesignWidth;
    in.DesignHeight = c.DesignHeight;
    EXPECT_EQ(ToolWebLayout(in, AnchorsFromAlignment(c.Alignment)), c.Expected);
}

// In most rows the window is 900 x 700 against 600 x 500, a growth of 300 x 200. Both anchors add
// it to the size (30 + 300 = 330, 40 + 200 = 240), the far anchors add it to the place (10 + 300 =
// 310, 20 + 200 = 220). With neither, the left edge itself is scaled, not the centre: 100 * 900 /
// 600 = 150, and 101 * 606 / 600 = 102.01 gives 102. Halves go to the even number, so 2.5 becomes
// 2 and 3.5 becomes 4. A design size of zero cannot be a divisor, so the place stays.
INSTANTIATE_TEST_SUITE_P(
    ToolWeb, ToolWebLayoutTable,
    testing::Values(
        TLayoutCase{"LeftTopKeepsItsDesignBounds", {10, 20, 30, 40}, "lefttop", 900, 700, 600, 500, 600, 500,
                    {10, 20, 30, 40}},
        TLayoutCase{"BothAnchorsStretchByTheGrowth", {10, 20, 30, 40}, "left,right,top,bottom", 900, 700, 600, 500,
                    600, 500, {10, 20, 330, 240}},
        TLayoutCase{"FarAnchorsShiftByTheGrowth", {10, 20, 30, 40}, "rightbottom", 900, 700, 600, 500, 600, 500,
                    {310, 220, 30, 40}},
        TLayoutCase{"NeitherKeepsTheProportion", {100, 0, 30, 40}, "top", 900, 700, 600, 500, 600, 500,
                    {150, 0, 30, 40}},
        TLayoutCase{"ProportionRoundsToNearest", {101, 0, 30, 40}, "top", 606, 700, 600, 500, 600, 500,
                    {102, 0, 30, 40}},
        TLayoutCase{"AHalfRoundsToTheEvenNeighbour", {1, 1, 3, 3}, "", 5, 7, 2, 2, 2, 2, {2, 4, 3, 3}},
        TLayoutCase{"NoDesignSizeKeepsThePlace", {7, 9, 3, 3}, "", 500, 500, 100, 100, 0, 0, {7, 9, 3, 3}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ToolWeb, ReloadIntervalStaysWithinThe32BitRange)
{
    EXPECT_EQ(ReloadIntervalMs(30), 30000);
    EXPECT_EQ(ReloadIntervalMs(0), 0);
    // The largest whole number of seconds that fits: 2147483 * 1000 is below 2147483647, while one
    // second more gives 2147484000 and must throw instead of wrapping round. The negative side has
    // the same bound.
    EXPECT_EQ(ReloadIntervalMs(2147483), 2147483000);
    EXPECT_EQ(ReloadIntervalMs(-2147483), -2147483000);
    EXPECT_THROW(ReloadIntervalMs(2147484), EConvertError);
    EXPECT_THROW(ReloadIntervalMs(-2147484), EConvertError);
}

// A label that keeps what it was told to show.
class TCaptionLabel : public TXLabel {
public:
    using TXLabel::TXLabel;
    void SetCaption(const std::string& text) override { Caption = text; }
    // The starting text lets a test tell a label that was never touched from one that was given an
    // empty caption.
    std::string Caption = "(none)";
};

// An address bar bound to a browser the test names.
class TBoundEdit : public TXEdit {
public:
    using TXEdit::TXEdit;
    // Null until a test assigns a browser, so a bar takes part only where the test binds it.
    TWebBrowser* BoundBrowser() override { return Bound; }
    // Each address is kept, in order, so a test sees repeated or unwanted updates and not just the
    // last one.
    void ShowAddress(const std::string& url) override { Shown.push_back(url); }
    TWebBrowser* Bound = nullptr;
    std::vector<std::string> Shown;
};

// Replaces the elements that would need a real browser or would draw their text with ones that
// record. TWXFabrikor asks it for each element while it reads the description, so it has to be
// handed over before LoadLines.
class TFakeFactory : public TElementFactory {
public:
    std::unique_ptr<TXToolWeb> MakeToolWeb(TWXFabrikor& owner) override
    {
        auto browser = std::make_unique<FakeWebBrowser>();
        // The plain pointer is taken before the browser is moved into the view. The view owns it
        // from then on, so the entries are valid only as long as the loaded elements live.
        Browsers.push_back(browser.get());
        return std::make_unique<TXToolWeb>(owner, std::move(browser));
    }
    std::unique_ptr<TXLabel> MakeLabel(TWXFabrikor& owner) override { return std::make_unique<TCaptionLabel>(owner); }
    std::unique_ptr<TXEdit> MakeEdit(TWXFabrikor& owner) override { return std::make_unique<TBoundEdit>(owner); }
    std::vector<FakeWebBrowser*> Browsers;
};

class ToolWebEvents : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureGtk()); }

    // Reads the description and gives the main web view a fake browser too.
    TXToolWeb& Load(const TLines& lines)
    {
        // The TWXFabrikor takes ownership of the factory; m_factory is a borrowed pointer for
        // reaching the fakes and must not be used once m_main is gone.
        auto factory = std::make_unique<TFakeFactory>();
        m_factory = factory.get();
        m_main = std::make_unique<TWXFabrikor>(std::move(factory));
        TLines withHeader{"Wyvrax=V3.0", "Designer=1"};
        withHeader.insert(withHeader.end(), lines.begin(), lines.end());
        m_main->LoadLines(withHeader);
        // Set after loading, so the main web view has no fake while the lines are read. Forwarded
        // navigations arrive in this one, which tells them apart from calls to the side view.
        m_main->MainWeb->Browser = &m_mainBrowser;
        // The description must therefore contain a Toolweb named Side.
        return View("Side");
    }

    TXToolWeb& View(const std::string& name) { return dynamic_cast<TXToolWeb&>(*m_main->FindObject(name)); }
    // The index follows the order in which the views were created, and at() throws if there is no
    // such view.
    FakeWebBrowser& Fake(size_t i = 0) { return *m_factory->Browsers.at(i); }

    // The hooks go into a block of their own inside the view's block, which makes them hooks of
    // this view. Without hooks the block is left out entirely.
    static TLines SideView(const TLines& keys, const TLines& hooks = {})
    {
        TLines lines{"Object=Toolweb", "Name=Side"};
        lines.insert(lines.end(), keys.begin(), keys.end());
        if (!hooks.empty()) {
            lines.push_back("Object=Hooks");
            lines.insert(lines.end(), hooks.begin(), hooks.end());
            lines.push_back("end");
        }
        lines.push_back("end");
        return lines;
    }

    // A hook whose action refreshes the view, so that its firing shows in the fake's calls.
    static TLines Hook(const std::string& pattern, const std::string& source, const std::string& cancel = "0",
                       const std::string& fuzzy = "1")
    {
        // By default the pattern may match a part of the text and the event is not cancelled.
        // Since the action is a Refresh of Side, counting "Refresh" in the fake counts how often
        // the hook fired.
        return {"Hook=" + pattern, "", "Source=" + source, "Fuzzy=" + fuzzy, "Cancel=" + cancel,
                "Target=Side",     "Command=Refresh", "end"};
    }

    static int Count(const FakeWebBrowser& b, const std::string& call)
    {
        // Compares whole entries, so a call recorded with an argument counts only if the argument
        // is given too.
        return static_cast<int>(std::count(b.Calls.begin(), b.Calls.end(), call));
    }

    // Declared before m_main and so destroyed after it: the loaded elements hold a pointer to this
    // browser until they are gone.
    FakeWebBrowser m_mainBrowser;
    TFakeFactory* m_factory = nullptr;
    std::unique_ptr<TWXFabrikor> m_main;
};

TEST_F(ToolWebEvents, KeysStoreTheirValues)
{
    // Top and Forward come twice on purpose. The later line wins, so Top ends as 5, and "yes"
    // turns off what "1" had turned on.
    TXToolWeb& v = Load(SideView({"Top=1", "Left=2", "Width=3", "Height=4", "Startpage=<_x_>", "Forward=1",
                                  "Alignment=rightbottom", "ScrollBars=0", "Visible=0", "Top=5", "Forward=yes"}));
    EXPECT_EQ(v.DesignTop, 5);
    EXPECT_EQ(v.DesignLeft, 2);
    EXPECT_EQ(v.DesignWidth, 3);
    EXPECT_EQ(v.DesignHeight, 4);
    EXPECT_EQ(v.Startpage, "<_x_>") << "kept unexpanded";
    EXPECT_FALSE(v.Forward) << "only \"1\" turns it on";
    EXPECT_EQ(v.Anchors(), (TAnchors{false, false, true, true}));
    EXPECT_FALSE(Fake().Bars);
    EXPECT_FALSE(v.Visible);
    EXPECT_FALSE(gtk_widget_get_visible(Fake().Widget()));
    EXPECT_EQ(v.ParentContainer(), nullptr) << "no parent named";
}

TEST_F(ToolWebEvents, AnElementNamingTheViewAsParentFindsItsBrowser)
{
    TXToolWeb& v = Load(SideView({}));
    // Elements that name the view as their parent are placed in the browser's own widget.
    EXPECT_EQ(m_main->FindParentControl(v.ElementName), v.Browser->Widget());
}

TEST_F(ToolWebEvents, ReloadRunsOnlyForPositiveSecondsAndBadValuesFail)
{
    TXToolWeb& v = Load(SideView({"Reload=30"}));
    EXPECT_TRUE(v.ReloadEnabled());
    EXPECT_EQ(v.ReloadInterval(), 30000);
    // ModeState applies the key the way a state does, so these steps show the timer changing after
    // the description was loaded.
    v.ApplyKey("Reload=0", ModeState);
    EXPECT_FALSE(v.ReloadEnabled());
    // Turns the timer on again first; otherwise the negative value would be tried on a timer that
    // is already off and would prove nothing.
    v.ApplyKey("Reload=5", ModeState);
    v.ApplyKey("Reload=-3", ModeState);
    EXPECT_FALSE(v.ReloadEnabled());
    // 2147484 seconds is past what 32 bits hold in milliseconds, so the conversion error comes
    // through ApplyKey as well.
    EXPECT_THROW(v.ApplyKey("Reload=2147484", ModeState), EConvertError);
    EXPECT_THROW(v.ApplyKey("Top=x", ModeState), EConvertError);
}

TEST_F(ToolWebEvents, CommandsReachTheViewsOwnBrowser)
{
    Load(SideView({}));
    // Navigate Local puts this folder in front of its parameter. The variable outlives the test,
    // so it is cleared again at the end.
    BaseDir = "/base/";
    const struct {
        const char* Command;
        const char* Parameter;
        const char* Call;
    } cases[] = {
        {"Back", "", "GoBack"},
        {"Cancel", "", "Stop"},
        {"Exec JavaScript", "go()", "Navigate javascript:go()"},
        {"Forward", "", "GoForward"},
        {"Homepage", "", "GoHome"},
        {"Navigate Local", "page.html", "Navigate /base/page.html"},
        {"Navigate to Target", "http://127.0.0.1/x", "Navigate http://127.0.0.1/x"},
        {"Print", "", "Print"},
        {"Refresh", "", "Refresh"},
        {"Save as", "", "SaveAs"},
    };
    for (const auto& c : cases) {
        // Emptied for each command, so that the comparison below demands exactly one call and no
        // leftovers.
        Fake().Calls.clear();
        TXAction action(*m_main);
        // Written in lower case although the view is called Side: an action finds its target
        // without regard to case.
        action.Target = "side";
        action.Command = c.Command;
        action.Parameter = c.Parameter;
        action.Execute();
        EXPECT_EQ(Fake().Calls, std::vector<std::string>{c.Call}) << c.Command;
    }
    EXPECT_TRUE(m_mainBrowser.Calls.empty());
    BaseDir.clear();
}

TEST_F(ToolWebEvents, FirstNavigationStaysInTheViewAndLaterOnesAreForwarded)
{
    // The hook's pattern occurs in the start page's address, so it would fire if the first
    // navigation ran hooks.
    TXToolWeb& v = Load(SideView({"Forward=1", "Startpage=http://127.0.0.1/start"}, Hook("start", "URL")));
    // Navigates and sets FirstNavigation. The flag stays up until the browser raises the matching
    // event, which is why the fake has to raise it below.
    v.FirstNavigate(v.GetStartPage());
    EXPECT_EQ(Fake().Calls.back(), "Navigate http://127.0.0.1/start initial");
    EXPECT_TRUE(v.FirstNavigation);

    TBeforeNavigate first = Fake().RaiseBeforeNavigate("http://127.0.0.1/start", "", true);
    EXPECT_FALSE(first.Cancel) << "the start page opens in the view";
    EXPECT_FALSE(v.FirstNavigation);
    EXPECT_EQ(Count(Fake(), "Refresh"), 0) << "the first navigation runs no hooks";
    EXPECT_TRUE(m_mainBrowser.Calls.empty());

    // The flag is down now, so the same event takes the other path: it is cancelled here and its
    // address goes to the main web view.
    TBeforeNavigate link = Fake().RaiseBeforeNavigate("http://127.0.0.1/link");
    EXPECT_TRUE(link.Cancel) << "the view keeps its page";
    EXPECT_EQ(m_mainBrowser.Calls, std::vector<std::string>{"Navigate http://127.0.0.1/link"});
}

TEST_F(ToolWebEvents, WithoutAStartPageTheVeryFirstNavigationIsForwarded)
{
    // With no start page nothing raises the FirstNavigation flag, so there is no first page to
    // keep.
    Load(SideView({"Forward=1"}));
    EXPECT_TRUE(Fake().RaiseBeforeNavigate("http://127.0.0.1/a").Cancel);
    EXPECT_EQ(m_mainBrowser.Calls, std::vector<std::string>{"Navigate http://127.0.0.1/a"});
}

TEST_F(ToolWebEvents, ACancellingHookStopsTheNavigationBeforeItIsForwarded)
{
    Load(SideView({"Forward=1"}, Hook("blocked", "URL", "1")));
    // Forwarding would set Cancel as well, so the flag alone does not tell the two apart. The
    // empty call list of the main browser shows that the hook ended the matter first.
    const TBeforeNavigate e = Fake().RaiseBeforeNavigate("http://127.0.0.1/blocked");
    EXPECT_TRUE(e.Cancel);
    EXPECT_EQ(Count(Fake(), "Refresh"), 1) << "the hook's action ran";
    EXPECT_TRUE(m_mainBrowser.Calls.empty()) << "the main web view does not move";
}

TEST_F(ToolWebEvents, ANamedFrameRunsHooksButIsNeitherForwardedNorShown)
{
    TLines lines = SideView({"Forward=1"}, Hook("frame", "URL"));
    lines.insert(lines.end(), {"Object=Edit", "Name=Address", "end"});
    TXToolWeb& v = Load(lines);
    auto& edit = dynamic_cast<TBoundEdit&>(*m_main->FindObject("Address"));
    edit.Bound = v.Browser;
    // Raised by hand so that a frame wrongly taken for the first navigation would be seen to clear
    // it.
    v.FirstNavigation = true;
    const TBeforeNavigate e = Fake().RaiseBeforeNavigate("http://127.0.0.1/frame", "content");
    EXPECT_FALSE(e.Cancel);
    EXPECT_EQ(Count(Fake(), "Refresh"), 1);
    EXPECT_TRUE(m_mainBrowser.Calls.empty());
    EXPECT_TRUE(edit.Shown.empty());
    EXPECT_TRUE(v.FirstNavigation) << "left unchanged";
}

TEST_F(ToolWebEvents, AFramesOwnPageRunsHooksButIsNeverForwardedNorTheFirstNavigation)
{
    TXToolWeb& v = Load(SideView({"Forward=1", "Startpage=http://127.0.0.1/start"}, Hook("inner", "URL")));
    v.FirstNavigation = true;
    // This time the frame has no name, and the last argument alone marks the navigation as a
    // frame's own page.
    EXPECT_FALSE(Fake().RaiseBeforeNavigate("http://127.0.0.1/inner", "", false, false).Cancel);
    EXPECT_EQ(Count(Fake(), "Refresh"), 1) << "the hook ran";
    EXPECT_TRUE(v.FirstNavigation) << "left unchanged";
    // The start page takes the flag down, so the repeat below runs when a navigation of the view
    // itself would be forwarded. The frame's page must still stay where it is.
    Fake().RaiseBeforeNavigate("http://127.0.0.1/start", "", true);
    EXPECT_FALSE(Fake().RaiseBeforeNavigate("http://127.0.0.1/inner", "", false, false).Cancel);
    EXPECT_TRUE(m_mainBrowser.Calls.empty()) << "the main web view does not move";
}

TEST_F(ToolWebEvents, AddressBarsBoundToTheViewShowItsOwnNavigationsOnly)
{
    using TShown = std::vector<std::string>;
    TLines lines = SideView({});
    lines.insert(lines.end(), {"Object=Edit", "Name=Address", "end", "Object=Edit", "Name=Other", "end"});
    TXToolWeb& v = Load(lines);
    auto& bound = dynamic_cast<TBoundEdit&>(*m_main->FindObject("Address"));
    auto& other = dynamic_cast<TBoundEdit&>(*m_main->FindObject("Other"));
    bound.Bound = v.Browser;
    other.Bound = &m_mainBrowser;
    Fake().RaiseBeforeNavigate("http://127.0.0.1/p");
    EXPECT_EQ(bound.Shown, TShown{"http://127.0.0.1/p"}) << "the bar follows the navigation as it begins";
    Fake().RaiseLoad("http://127.0.0.1/redirected");
    EXPECT_EQ(bound.Shown, (TShown{"http://127.0.0.1/p", "http://127.0.0.1/redirected"})) << "the commit corrects it";
    Fake().RaiseBeforeNavigate("http://127.0.0.1/framed", "side");
    Fake().RaiseBeforeNavigate("http://127.0.0.1/inner", "", false, false);
    EXPECT_EQ(bound.Shown.size(), 2u) << "a frame's page never shows";
    EXPECT_TRUE(other.Shown.empty());
}

TEST_F(ToolWebEvents, TitlesRunTheirHooksOnceAndReachPageTitleLabels)
{
    TLines lines = SideView({}, Hook("News", "Title Change"));
    lines.insert(lines.end(), {"Object=Label", "Name=T", "end", "Object=Label", "Name=S", "end"});
    Load(lines);
    auto& title = dynamic_cast<TCaptionLabel&>(*m_main->FindObject("T"));
    auto& status = dynamic_cast<TCaptionLabel&>(*m_main->FindObject("S"));
    // The styles are set on the loaded elements directly; they decide which label receives titles
    // and which receives status texts.
    title.Style = "Page Title";
    status.Style = "Status";
    // The view's last title is still empty, so this equals it and is dropped before hooks or
    // labels are reached.
    Fake().RaiseTitleChange("");
    EXPECT_EQ(title.Caption, "(none)") << "an empty first title is no change";
    Fake().RaiseTitleChange("Daily News");
    Fake().RaiseTitleChange("Daily News");
    EXPECT_EQ(Count(Fake(), "Refresh"), 1) << "the same title twice runs its hooks once";
    EXPECT_EQ(title.Caption, "Daily News");
    EXPECT_EQ(status.Caption, "(none)");
}

TEST_F(ToolWebEvents, SilentStatusHooksKeepTheTextOffStatusLabels)
{
    TLines hooks = Hook("secret", "Silent Status");
    // Both hooks match the same text and differ only in their source, so a single Refresh means
    // that just the full "Silent Status" fired.
    const TLines never = Hook("secret", "Silent");
    hooks.insert(hooks.end(), never.begin(), never.end());
    TLines lines = SideView({}, hooks);
    lines.insert(lines.end(), {"Object=Label", "Name=S", "end"});
    Load(lines);
    auto& status = dynamic_cast<TCaptionLabel&>(*m_main->FindObject("S"));
    status.Style = "Status";
    Fake().RaiseStatusTextChange("a secret link");
    EXPECT_EQ(Count(Fake(), "Refresh"), 1) << "\"Silent\" alone lacks \"Status\" and never fires";
    EXPECT_EQ(status.Caption, "(none)");
    // A text that no silent hook matches reaches the label as usual, so the hook suppresses single
    // texts and does not turn the label off.
    Fake().RaiseStatusTextChange("plain");
    EXPECT_EQ(status.Caption, "plain");
}

TEST_F(ToolWebEvents, CommandStateReachesButtonsNamingTheViewExactly)
{
    TLines lines = SideView({});
    // One button matches view and command, one differs only in the case of its target, and one has
    // the right view but another command.
    for (const char* button : {"Exact", "Cased", "Other"}) {
        const std::string target = std::string(button) == "Cased" ? "side" : "Side";
        const std::string command = std::string(button) == "Other" ? "Forward" : "Back";
        lines.insert(lines.end(), {"Object=Button", std::string("Name=") + button, "Object=Action",
                                   "Target=" + target, "Command=" + command, "end", "end"});
    }
    Load(lines);
    auto enabled = [&](const char* name) {
        return dynamic_cast<TXButton&>(*m_main->FindObject(name)).ImageButton->Enabled();
    };
    Fake().RaiseCommandStateChange(CSC_NAVIGATEBACK, false);
    EXPECT_FALSE(enabled("Exact"));
    // Stricter than running a command, where "side" does reach the view named Side.
    EXPECT_TRUE(enabled("Cased")) << "the target differs in letter case";
    EXPECT_TRUE(enabled("Other"));
    Fake().RaiseCommandStateChange(CSC_NAVIGATEFORWARD, false);
    EXPECT_FALSE(enabled("Other"));
    Fake().RaiseCommandStateChange(CSC_NAVIGATEBACK, true);
    EXPECT_TRUE(enabled("Exact"));
}

TEST_F(ToolWebEvents, NewWindowsAreAlwaysRefused)
{
    // The description has neither hooks nor Forward, so the refusal depends on no setting.
    Load(SideView({}));
    EXPECT_TRUE(Fake().RaiseNewWindow("http://127.0.0.1/popup").Cancel);
}

TEST_F(ToolWebEvents, AStateNamingAViewWithoutTheMainWindowPlacesItAtItsDesignBounds)
{
    TLines lines = SideView({});
    lines.insert(lines.end(), {"Object=State", "Name=S", "Object=Toolweb", "Name=Side", "Left=5", "Top=6",
                               "Width=70", "Height=80", "end", "endState"});
    Load(lines);
    m_main->SetState("S");
    int width = 0;
    int height = 0;
    // There is no shown window to lay the widget out, so the requested size is read instead of an
    // allocation.
    gtk_widget_get_size_request(Fake().Widget(), &width, &height);
    EXPECT_EQ(width, 70);
    EXPECT_EQ(height, 80);

    // Design values far beyond what the X server holds stop at its 16-bit limit.
    TXToolWeb& v = View("Side");
    v.ApplyKey("Width=2147483647", ModeState);
    v.ApplyKey("Height=-5", ModeState);
    // Brings the two changed design values to the widget, whose size request is read next.
    v.Relayout();
    gtk_widget_get_size_request(Fake().Widget(), &width, &height);
    EXPECT_EQ(width, 32767);
    // GTK reports -1 for a size that was not requested, so the check accepts that as well as 0 or
    // 1.
    EXPECT_LE(height, 1) << "a negative height is no size";
    EXPECT_EQ(v.DesignWidth, 2147483647) << "the design value itself is kept";
}

}
}
