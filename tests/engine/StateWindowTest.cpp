// States on a real main window: the skin, minimum size and size they give it, the buttons
// they place with its growth, the anchoring between states, and the image cache's work.
#include "MainWindowFixture.h"
#include "support/SkinFixtureFiles.h"

#include "engine/Button.h"
#include "engine/Label.h"
#include "engine/Elements.h"
#include "skinwin/KUtilities.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace fab::test {
namespace {

class StateWindowTest : public MainWindowFixture {
protected:
    void WriteFiles()
    {
        // Only the sizes of these pictures enter the sums below: 200 x 100 for the normal skin,
        // 400 x 120 for the wide one and 20 x 10 for a button.
        m_dir.write("Graphics/sw-skin.bmp", SolidBmp(200, 100, 0x2060A0));
        m_dir.write("Graphics/sw-wide.bmp", SolidBmp(400, 120, 0x2060A0));
        m_dir.write("Graphics/sw-button.bmp", SolidBmp(20, 10, 0xC03020));
    }

    // A window of 300 x 150 on a skin of 200 x 100, so that it has grown by 100 x 50.
    std::vector<std::string> Description(const std::vector<std::string>& extra = {})
    {
        // The pictures must be on disk before Make reads lines that name them, so building the
        // description writes them first.
        WriteFiles();
        std::vector<std::string> lines{"Object=MainDialog", "Width=300", "Height=150", "Position=Upper Left",
                                       "NormalState=Normal", "end", "Object=Web",
                                       "Startpage=" + m_server.Url("/start.html"), "Left=0", "Top=0", "Width=1",
                                       "Height=1", "end"};
        // The null entry leaves the Alignment line out altogether, which is a different case from
        // the empty value before it: the empty one moves with the growth, the missing one stays at
        // the left and top.
        const char* alignments[] = {"Alignment=right,bottom", "Alignment=topleft", "Alignment=", nullptr};
        // The state is collected apart from the definitions, so that all four buttons are defined
        // before the state block that places them.
        std::vector<std::string> state{"Object=State",  "Name=Normal", "Object=MainDialog",
                                       "Bitmap=Graphics\\sw-skin.bmp", "ILeft=10",  "ITop=10",
                                       "IRight=190",    "IBottom=90",  "end"};
        for (int i = 0; i < 4; ++i) {
            const std::string name = "Name=B" + std::to_string(i);
            lines.insert(lines.end(), {"Object=Button", name, i == 0 ? "Parent=main dialog" : "Parent=Main Dialog",
                                       "Mask=Graphics\\sw-button.bmp", "end"});
            // All four buttons get the same design place, so a difference between their final
            // places can come only from their alignment.
            state.insert(state.end(), {"Object=Button", name, "Left=10", "Top=20"});
            if (alignments[i])
                state.emplace_back(alignments[i]);
            state.emplace_back("end");
        }
        lines.insert(lines.end(), state.begin(), state.end());
        // The extra lines land inside the Normal state, ahead of its endState. A test that needs a
        // further state appends it to the returned lines instead.
        lines.insert(lines.end(), extra.begin(), extra.end());
        lines.emplace_back("endState");
        return lines;
    }

    TWyvButton& Button(int i)
    {
        // The cast is to a reference, so an element of another type throws std::bad_cast here
        // rather than giving a null button.
        return *dynamic_cast<TXButton&>(*m_main->FindObject("B" + std::to_string(i))).ImageButton;
    }

    // Where the button really stands on the window, once GTK has laid it out.
    std::pair<int, int> Place(int i)
    {
        GtkAllocation a;
        gtk_widget_get_allocation(Button(i).Widget(), &a);
        return {a.x, a.y};
    }

    // The place once the window has laid out and drawn its next frame.
    std::pair<int, int> SettledPlace(int i)
    {
        EXPECT_TRUE(WaitDrawn(gtk_widget_get_toplevel(Button(i).Widget())));
        return Place(i);
    }
};

TEST_F(StateWindowTest, TheNormalStatePlacesButtonsWithTheGrowthOfTheWindow)
{
    auto& main = Make(Description());
    EXPECT_EQ(Button(0).Parent(), main.ClientArea()) << "the parent's name is matched without regard to case";
    EXPECT_EQ(Button(0).Left(), 0) << "before the first state the button only stores its place";
    ShowAndWaitFor("/start.html");
    // The growth is added to the design place: 10 + (300 - 200) = 110 and 20 + (150 - 100) = 70.
    EXPECT_EQ(SettledPlace(0), (std::pair{110, 70})) << "right, bottom";
    EXPECT_EQ(Place(1), (std::pair{10, 20})) << "top, left";
    EXPECT_EQ(Place(2), (std::pair{110, 70})) << "empty Alignment";
    EXPECT_EQ(Place(3), (std::pair{10, 20})) << "no Alignment line";
    EXPECT_EQ(Button(0).Width(), 20) << "the size follows the picture";
    EXPECT_EQ(Button(0).Graphic->TransparencyMode(), 4);
    EXPECT_EQ(Button(0).Shape(), 4);
    EXPECT_EQ(Button(0).AlphaThreshold(), 100);
}

TEST_F(StateWindowTest, BetweenStatesTheAnchorsKeepTheButtonsInPlaceAsTheWindowResizes)
{
    Make(Description());
    ShowAndWaitFor("/start.html");
    // The state's own layout has to be finished first, since the resize below moves the buttons
    // from where they then stand.
    SettledPlace(0);
    // The window grows by 40 x 20, so the button held at the right and bottom goes from (110, 70)
    // to (150, 90).
    m_main->SetSize(340, 170);
    ASSERT_TRUE(SpinUntil([&] { return Place(0) == std::pair{150, 90}; }))
        << Place(0).first << "," << Place(0).second;
    EXPECT_EQ(Place(1), (std::pair{10, 20}));
    // Neither anchor: the centre (120, 75) keeps its proportion of the window, (136, 85).
    EXPECT_EQ(Place(2), (std::pair{136 - 10, 85 - 5}));
    EXPECT_EQ(Place(3), (std::pair{10, 20}));
    // Applying the state again starts from the design place, not from where the anchors left the
    // button. The growth is now 340 - 200 = 140 and 170 - 100 = 70, so button 2 leaves its
    // proportional place (126, 80) for (10 + 140, 20 + 70).
    m_main->SetState("Normal");
    EXPECT_EQ(SettledPlace(0), (std::pair{150, 90})) << "the layout grows with the window again";
    EXPECT_EQ(Place(2), (std::pair{150, 90}));
}

TEST_F(StateWindowTest, ElementsBeforeTheMainDialogBlockArePlacedWithTheGrowthOfItsSkin)
{
    // The state names its elements before its skin, which is wider than the normal one.
    auto lines = Description();
    // The label's definition goes in front of the first state, and the Wide state is appended
    // after the endState of Normal. The insertion invalidates this iterator, so it is used just
    // once.
    const auto state = std::find(lines.begin(), lines.end(), "Object=State");
    lines.insert(state, {"Object=Label", "Name=L", "Parent=Main Dialog", "Height=10", "end"});
    lines.insert(lines.end(), {"Object=State", "Name=Wide", "Object=Button", "Name=B0", "Left=10", "Top=20",
                               "Alignment=righttop", "end", "Object=Label", "Name=L", "Left=30", "Top=40",
                               "Width=20", "Alignment=righttop", "end", "Object=MainDialog",
                               "Bitmap=Graphics\\sw-wide.bmp", "end", "endState"});
    auto& main = Make(lines);
    ShowAndWaitFor("/start.html");
    // With this width the two skins give different answers: a growth of 450 - 200 = 250 on the
    // normal skin would put the button at 260, while 450 - 400 = 50 on the wide one puts it at 60.
    main.SetSize(450, 150);
    main.SetState("Wide");
    // The wide skin is 400 wide: a growth of 50.
    EXPECT_EQ(SettledPlace(0), (std::pair{60, 20}));
    auto& label = dynamic_cast<TXLabel&>(*main.FindObject("L"));
    // The label follows the same rule as the button: 30 + 50 = 80.
    EXPECT_EQ(label.Control->Bounds().Left, 80);
}

TEST_F(StateWindowTest, AButtonPlacedBeforeASizedRequestResizesTheWindowFollowsItsAnchors)
{
    auto lines = Description();
    // This state has no MainDialog block, so the growth is still measured against the normal skin,
    // 200 wide.
    lines.insert(lines.end(), {"Object=State", "Name=Small", "Object=Button", "Name=B0", "Left=150", "Top=5",
                               "Alignment=righttop", "end", "endState"});
    auto& main = Make(lines);
    ShowAndWaitFor("/start.html");
    main.SetState("Small,250,120");
    // Placed at 150 + (300 - 200) on the window of 300, then kept 50 from its right edge.
    EXPECT_TRUE(SpinUntil([&] { return Place(0) == std::pair{200, 5}; })) << Place(0).first << "," << Place(0).second;
}

TEST_F(StateWindowTest, ASecondApplicationOfTheSameStateDecodesNoImageAgain)
{
    Make(Description());
    ShowAndWaitFor("/start.html");
    // Counted once the window is shown, so that the decoding for the first use of the pictures is
    // left out.
    const int64_t decodes = MediaList().DecodeCount();
    m_main->SetState("Normal");
    // The differently cased name finds the same state, and CurrentState then holds the spelling of
    // the request.
    m_main->ChangeState("NORMAL");
    EXPECT_EQ(MediaList().DecodeCount(), decodes);
    EXPECT_EQ(m_main->CurrentState, "NORMAL");
}

TEST_F(StateWindowTest, AMainDialogBlockSetsTheSkinItsShapeAndTheMinimumSize)
{
    auto lines = Description();
    lines.insert(lines.end(), {"Object=State", "Name=Wide", "Object=MainDialog", "Bitmap=Graphics\\sw-wide.bmp",
                               "ILeft=100", "IRight=300", "ITop=20", "IBottom=80", "end", "endState"});
    auto& main = Make(lines);
    ShowAndWaitFor("/start.html");
    main.SetState("Wide");
    TWyvForm& form = main.Form();
    EXPECT_EQ(form.Graphic->StretchRect, (TRect{100, 20, 300, 80}));
    EXPECT_EQ(form.Shape(), 4);
    EXPECT_EQ(form.AlphaThreshold(), 100);
    EXPECT_EQ(form.Graphic->GetBitmap().Width(), 400);
    GdkWindow* window = gtk_widget_get_window(form.Widget());
    XSizeHints hints{};
    // GTK hands the hints to the window system with its next layout.
    const bool hinted = SpinUntil([&] {
        long supplied = 0;
        // The Normal state already supplied a minimum width of 200 - 190 + 10 + 2 = 22, so the
        // wait goes on until another value replaces it.
        return XGetWMNormalHints(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &hints, &supplied)
            && (hints.flags & PMinSize) && hints.min_width != 22;
    }, 3000);
    EXPECT_TRUE(hinted);
    // The minimum is what the stretched middle leaves over at both edges, plus 2: 100 + 100 + 2 =
    // 202 wide, and in height 40 + 20 + 2 = 62.
    EXPECT_EQ(hints.min_width, 400 - 300 + 100 + 2);
    EXPECT_EQ(hints.min_height, 120 - 80 + 20 + 2);
}

TEST_F(StateWindowTest, ASizedRequestSizesTheWindowAtItsPlaceWhetherOrNotTheStateExists)
{
    auto& main = Make(Description());
    ShowAndWaitFor("/start.html");
    struct Case {
        const char* request;
        int width;
        int height;
    };
    // The rows run in order on one window. The second sets 640 x 480 although its state does not
    // exist; the later ones have a missing height, a field too many, a zero or a negative width,
    // and must leave that size alone.
    const Case cases[] = {
        {"Normal,800,600", 800, 600},
        {"Nowhere,640,480", 640, 480},
        {"Normal,320", 640, 480},
        {"Normal,320,200,1", 640, 480},
        {"Normal,0,200", 640, 480},
        {"Normal,-5,200", 640, 480},
    };
    for (const auto& c : cases) {
        main.SetState(c.request);
        EXPECT_EQ(main.Width(), c.width) << c.request;
        EXPECT_EQ(main.Height(), c.height) << c.request;
        // The description asks for the upper left position, and a sized request must not move the
        // window away from it.
        EXPECT_EQ(main.Left(), 0) << c.request;
        EXPECT_EQ(main.Top(), 0) << c.request;
    }
    EXPECT_EQ(main.CurrentState, "Normal");
}

}
}
