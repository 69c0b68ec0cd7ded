// Labels: the keys and the shown text without a window, and labels on a
// real main window, where GTK places them and a state lays them out with the window's growth.
#include "MainWindowFixture.h"
#include "support/SkinFixtureFiles.h"
#include "support/XPointer.h"
#include <gdk/gdkx.h>

#include "engine/Elements.h"
#include "engine/Label.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

namespace fab::test {
namespace {

// The engine part alone: labels read from a description, without a main window.
class LabelKeys : public testing::Test {
protected:
    // Wraps the given key lines in one label block named L and reads them into a fresh
    // TWXFabrikor. Assigning m_main destroys the one before, so a reference returned by an earlier
    // call is dead after the next one. The cast to a reference throws if L is some other kind of
    // element.
    TXLabel& Read(std::vector<std::string> block)
    {
        TLines lines{"Wyvrax=V3.0", "", "Object=Label", "Name=L"};
        lines.insert(lines.end(), block.begin(), block.end());
        lines.emplace_back("end");
        m_main = std::make_unique<TWXFabrikor>();
        m_main->LoadLines(lines);
        return dynamic_cast<TXLabel&>(*m_main->FindObject("L"));
    }

    // Asks the GTK label itself, so a test can tell the text on the widget from the stored
    // TextValue.
    static std::string Shown(TXLabel& label) { return gtk_label_get_text(GTK_LABEL(label.Control->Content())); }

    std::unique_ptr<TWXFabrikor> m_main;
};

// Text counts only once the style is exactly "Custom Text". With Text=Hello ahead of that style
// the text is lost and nothing is shown, while a later Text=Again does take effect. Other style
// values, "custom text" in small letters included, are shown as they stand.
TEST_F(LabelKeys, TheShownTextFollowsTheStyleAndTheTextInTheirOrder)
{
    ASSERT_TRUE(EnsureGtk());
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"Style=Page Title"}, "Page Title"},
        {{"Style=Status", "Text=ignored"}, "Status"},
        {{"Text=Hello", "Style=Custom Text"}, ""},
        {{"Style=Custom Text", "Text=Hello"}, "Hello"},
        {{"Text=Hello", "Style=Custom Text", "Text=Again"}, "Again"},
        {{"Style=custom text", "Text=Hello"}, "custom text"},
        {{}, ""},
    };
    for (const auto& [block, shown] : cases) {
        TXLabel& label = Read(block);
        EXPECT_EQ(label.TextValue(), shown) << block.size();
        EXPECT_EQ(Shown(label), shown);
    }
}

TEST_F(LabelKeys, HeightActsAtOnceWhileThePlaceWaitsForTheLayout)
{
    ASSERT_TRUE(EnsureGtk());
    TXLabel& label = Read({"Top=5", "Left=6", "Width=70", "Height=30", "Hint=h", "Target=t"});
    // Bounds are left, top, width, height. Only the height of 30 has reached the control by now;
    // left, top and the width of 65 are still its starting values until Relayout.
    EXPECT_EQ(label.Control->Bounds(), (TBounds{0, 0, 65, 30}));
    EXPECT_EQ(label.Hint, "h");
    label.Relayout();
    EXPECT_EQ(label.Control->Bounds(), (TBounds{6, 5, 70, 30})) << "the layout keeps the height";
}

TEST_F(LabelKeys, AStateReplaysEveryKeyButNameAndParent)
{
    ASSERT_TRUE(EnsureGtk());
    TXLabel& label = Read({"Style=Custom Text"});
    // The keys go in as a state would replay them. Name and Parent must leave the label alone,
    // since it is already registered as L and has its place among the controls.
    for (const char* line : {"Name=Other", "Parent=Main Dialog", "Text=again", "Visible=0"})
        label.ApplyKey(line, ModeState);
    EXPECT_EQ(label.ElementName, "L");
    EXPECT_FALSE(label.Control->HasParent());
    EXPECT_EQ(label.TextValue(), "again");
    EXPECT_FALSE(label.Control->Visible()) << "only \"1\" shows the label";
}

TEST_F(LabelKeys, ExtremeDesignValuesKeepWithinWhatTheScreenHolds)
{
    ASSERT_TRUE(EnsureGtk());
    // Relayout must carry these values through without overflow. The control keeps them as its
    // bounds, and just the size asked of GTK is limited: 2147483647 becomes 32767.
    TXLabel& label = Read({"Left=-2147483648", "Top=2147483647", "Width=2147483647", "Height=-5"});
    label.Relayout();
    EXPECT_EQ(label.Control->Bounds(), (TBounds{INT_MIN, INT_MAX, INT_MAX, -5})) << "the design values are kept";
    int width = 0;
    int height = 0;
    gtk_widget_get_size_request(label.Control->Widget(), &width, &height);
    EXPECT_EQ(width, 32767);
    EXPECT_LE(height, 1) << "GTK takes a request of 0 as 1";
}

TEST_F(LabelKeys, MalformedNumbersFailTheReading)
{
    // The value "12 " ends in a blank, which none of these number keys accepts.
    for (const char* key : {"Top", "Left", "Width", "Height", "Color", "Fontcolor", "Fontheight", "ZOrder"})
        EXPECT_THROW(Read({std::string(key) + "=12 "}), std::exception) << key;
}

TEST_F(LabelKeys, AColourPaintsUnlessTransparent)
{
    ASSERT_TRUE(EnsureGtk());
    // A label without colour keys paints clBtnFace. Transparent=1 wins even over a Color that
    // follows it, and a later value other than "1" brings the painting back.
    EXPECT_EQ(Read({}).Control->Background(), std::optional<TColor>(clBtnFace));
    EXPECT_EQ(Read({"Color=$00FF00"}).Control->Background(), std::optional<TColor>(0x00FF00));
    EXPECT_EQ(Read({"Transparent=1", "Color=$00FF00"}).Control->Background(), std::nullopt);
    EXPECT_EQ(Read({"Transparent=1", "Transparent=yes"}).Control->Background(), std::optional<TColor>(clBtnFace));
}

// Labels on a real main window of 300 x 150 with a skin of 200 x 100: grown by 100 x 50.
class LabelWindowTest : public MainWindowFixture {
protected:
    // Builds a whole description: the dialog, the web, the label blocks, then a state named
    // Normal, which the dialog starts in through NormalState. The lines in state land between the
    // skin's block and endState, so they must be complete blocks with their own "end".
    std::vector<std::string> Description(const std::vector<std::string>& labels, const std::vector<std::string>& state)
    {
        m_dir.write("Graphics/lb-skin.bmp", SolidBmp(200, 100, 0x2060A0));
        std::vector<std::string> lines{"Object=MainDialog", "Width=300", "Height=150", "Position=Upper Left",
                                       "NormalState=Normal", "end", "Object=Web",
                                       "Startpage=" + m_server.Url("/start.html"), "Left=0", "Top=0", "Width=1",
                                       "Height=1", "end"};
        lines.insert(lines.end(), labels.begin(), labels.end());
        lines.insert(lines.end(), {"Object=State", "Name=Normal", "Object=MainDialog", "Bitmap=Graphics\\lb-skin.bmp",
                                   "ILeft=10", "ITop=10", "IRight=190", "IBottom=90", "end"});
        lines.insert(lines.end(), state.begin(), state.end());
        lines.emplace_back("endState");
        return lines;
    }

    TXLabel& Label(const std::string& name) { return dynamic_cast<TXLabel&>(*m_main->FindObject(name)); }

    GdkRectangle Placed(const std::string& name)
    {
        // A frame is laid out before it is drawn.
        EXPECT_TRUE(WaitDrawn(gtk_widget_get_toplevel(Label(name).Control->Widget())));
        GdkRectangle a;
        gtk_widget_get_allocation(Label(name).Control->Widget(), &a);
        return a;
    }
};

TEST_F(LabelWindowTest, TheParentRuleTakesOnlyTheExactFixedNamesAndWindowedControls)
{
    // Field stands before OnEdit, so the edit exists by the time the label asks for it as its
    // parent.
    auto& main = Make(Description({"Object=Label", "Name=Exact", "Parent=Main Dialog", "end", "Object=Label",
                                   "Name=Lower", "Parent=main dialog", "end", "Object=Label", "Name=OnLabel",
                                   "Parent=Exact", "end", "Object=Label", "Name=Unknown", "Parent=Nobody", "end",
                                   "Object=Edit", "Name=Field", "Style=Simple", "Parent=Main Dialog", "end",
                                   "Object=Label", "Name=OnEdit", "Parent=Field", "end"},
                                  {}));
    EXPECT_EQ(Label("Exact").Control->Host(), main.ClientArea());
    EXPECT_FALSE(Label("Lower").Control->HasParent()) << "finds the Main Dialog element, which holds nothing";
    EXPECT_FALSE(Label("OnLabel").Control->HasParent()) << "a label cannot hold controls";
    EXPECT_FALSE(Label("Unknown").Control->HasParent());
    EXPECT_EQ(Label("OnEdit").Control->Host(), dynamic_cast<TXEdit&>(*main.FindObject("Field")).Control()->Widget())
        << "an edit's control holds the label";
}

TEST_F(LabelWindowTest, AStateLaysLabelsOutWithTheGrowthOfTheMainWindow)
{
    std::vector<std::string> labels;
    std::vector<std::string> state;
    // A null alignment means that the state has no Alignment line, which leaves the label anchored
    // left and top.
    const std::pair<const char*, const char*> anchors[] = {
        {"Plain", nullptr}, {"Wide", "Alignment=lefttopright"}, {"Right", "Alignment=right,top"}, {"Low", "Alignment=left"}};
    for (const auto& [name, alignment] : anchors) {
        labels.insert(labels.end(), {"Object=Label", std::string("Name=") + name, "Parent=Main Dialog",
                                     "Style=Custom Text", std::string("Text=") + name, "Height=20", "end"});
        state.insert(state.end(), {"Object=Label", std::string("Name=") + name, "Left=10", "Top=20", "Width=50"});
        // A std::string must not be built from a null pointer, so Plain skips the line.
        if (alignment)
            state.emplace_back(alignment);
        state.emplace_back("end");
    }
    // The description gives the labels a height but no place; left, top and width come from the
    // state, which is applied when the window is shown.
    Make(Description(labels, state));
    EXPECT_EQ(Label("Wide").Control->Bounds().Left, 0) << "the first reading only stores the place";
    ShowAndWaitFor("/start.html");
    const auto rect = [&](const char* name) {
        const GdkRectangle a = Placed(name);
        return TBounds{a.x, a.y, a.width, a.height};
    };
    // With a growth of 100 across and 50 down, Wide is 50 + 100 = 150 wide, Right starts at 10 +
    // 100 = 110 and Low at 20 + 50 = 70. The height of 20 from the description survives the state.
    EXPECT_EQ(rect("Plain"), (TBounds{10, 20, 50, 20}));
    EXPECT_EQ(rect("Wide"), (TBounds{10, 20, 150, 20}));
    EXPECT_EQ(rect("Right"), (TBounds{110, 20, 50, 20}));
    EXPECT_EQ(rect("Low"), (TBounds{10, 70, 50, 20})) << "without top the label moves down by the growth";
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(Label("Wide").Control->Content())), "Wide");
    EXPECT_TRUE(gtk_widget_get_mapped(Label("Wide").Control->Content())) << "the text is on the screen";
}

TEST_F(LabelWindowTest, AnchorsMoveTheLabelAsTheWindowResizesBetweenStates)
{
    Make(Description({"Object=Label", "Name=Right", "Parent=Main Dialog", "Height=20", "end"},
                     {"Object=Label", "Name=Right", "Left=10", "Top=20", "Width=50", "Alignment=right,top", "end"}));
    ShowAndWaitFor("/start.html");
    ASSERT_EQ(Placed("Right").x, 110);
    // The window is now 140 wider than its skin of 200, so the label belongs at 10 + 140 = 150.
    // The move comes through the event loop, hence the wait rather than a single look.
    m_main->SetSize(340, 150);
    EXPECT_TRUE(SpinUntil([&] { return Placed("Right").x == 150; })) << Placed("Right").x;
}

TEST_F(LabelWindowTest, ALongTextIsCutAtTheLabelsWidth)
{
    Make(Description({"Object=Label", "Name=L", "Parent=Main Dialog", "Style=Custom Text",
                      "Text=a text far longer than the few pixels the label has", "Height=20", "end"},
                     {"Object=Label", "Name=L", "Left=10", "Top=20", "Width=30", "end"}));
    ShowAndWaitFor("/start.html");
    // Checks the width GTK really gave, as a plain GTK label would ask for the room its whole text
    // needs.
    EXPECT_EQ(Placed("L").width, 30);
}

// A label takes no press: one on it drags the window as one on the skin beside it does.
TEST_F(LabelWindowTest, APressOnALabelDragsTheWindowAsOneOnTheSkin)
{
    Make(Description({"Object=Label", "Name=L", "Parent=Main Dialog", "Color=$0000FF", "Height=20", "end"},
                     {"Object=Label", "Name=L", "Left=10", "Top=20", "Width=50", "end"}));
    ShowAndWaitFor("/start.html");
    ASSERT_EQ(Placed("L").width, 50);
    GdkWindow* form = gtk_widget_get_window(m_main->Form().Widget());
    auto origin = [&] {
        std::pair<int, int> at;
        gdk_window_get_origin(form, &at.first, &at.second);
        return at;
    };
    const auto [x0, y0] = origin();
    DragFrom(GDK_WINDOW_XDISPLAY(form), x0 + 35, y0 + 30, 40, 30);
    EXPECT_TRUE(SpinUntil([&] { return origin() == std::pair{x0 + 40, y0 + 30}; }, 3000))
        << origin().first - x0 << "," << origin().second - y0;
}

TEST_F(LabelWindowTest, OnAPanelTheLabelGrowsWithTheMainWindowAsIfItSatThere)
{
    // Parent=side finds the panel named Side: element names are matched whatever their case,
    // unlike the fixed name Main Dialog.
    Make(Description({"Object=Panel", "Name=Side", "Style=Free", "end", "Object=Label", "Name=L", "Parent=side",
                      "Height=20", "end"},
                     {"Object=Label", "Name=L", "Left=10", "Top=20", "Width=50", "Alignment=lefttopright", "end"}));
    auto& panel = dynamic_cast<TXPanel&>(*m_main->FindObject("Side"));
    EXPECT_EQ(Label("L").Control->Host(), panel.ParentControl());
    ShowAndWaitFor("/start.html");
    EXPECT_EQ(Label("L").Control->Bounds(), (TBounds{10, 20, 150, 20})) << "the main window's growth of 100";
}

}
}
