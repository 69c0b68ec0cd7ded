// Panels: the placement rule and the menu's bounds test as tables, the keys and styles on
// the panel's own window, and real panel windows beside a real main window: placed, shaped
// by their skin, shown and hidden by their commands, a menu hiding once the pointer has
// left it, a free panel dragged by real pointer input.
#include "MainWindowFixture.h"
#include "support/SkinFixtureFiles.h"

#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "support/XPointer.h"
#include "support/XShape.h"
#include "support/GtkTestUtils.h"
#include "support/ScratchDir.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fab::test {
namespace {

// Skins use this colour for the part to be cut away, and a panel's InvisibleColor=$FF00FF names
// the same one.
constexpr uint32_t Magenta = 0xFF00FF;
constexpr uint32_t Blue = 0x2060A0;

// The main window is at 500,400 with origin 10,20 and the panel at 300,50, which gives 500 + 300 -
// 10 = 790 and 400 + 50 - 20 = 430. Growth is added on an axis without its near anchor: "bottom"
// has neither left nor top and gets both, 830,460, while "left" gets the vertical part alone. With
// no alignment, negative growth moves the panel back to 785,423.
TEST(PanelPlacement, FollowsTheMainWindowByItsNearAnchors)
{
    const struct {
        const char* Alignment;
        int Dx, Dy;
        std::pair<int, int> Expected;
    } cases[] = {
        {"topleft", 40, 30, {790, 430}},
        {"bottom", 40, 30, {830, 460}},
        {"left", 40, 30, {790, 460}},
        {"", -5, -7, {785, 423}},
    };
    for (const auto& c : cases) {
        const TPanelPlacementInput in{500, 400, 10, 20, 300, 50, c.Dx, c.Dy};
        EXPECT_EQ(PanelPlacement(in, AnchorsFromAlignment(c.Alignment)), c.Expected) << c.Alignment;
    }
}

// The rectangle starts at 10,20 and is 50 x 80, so its last inside point is 59,99; x = 60 and y =
// 100 are already outside.
TEST(PanelPlacement, TheMenuRectangleHoldsItsLeftAndTopEdgesOnly)
{
    const struct {
        int X, Y;
        bool Inside;
    } cases[] = {{10, 20, true}, {59, 99, true}, {60, 50, false}, {30, 100, false}, {9, 50, false}, {30, 19, false}};
    for (const auto& c : cases)
        EXPECT_EQ(PointInBounds(c.X, c.Y, 10, 20, 50, 80), c.Inside) << c.X << "," << c.Y;
}

// Panels of a description read without a main window: their own windows, no main window
// to stand beside.
class PanelKeys : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureGtk()); }

    // Puts the two header lines before the body and returns the panel named "P", so each body must
    // describe one.
    TXPanel& Load(const TLines& body)
    {
        TLines lines{"Wyvrax=V3.0", "Designer=1"};
        lines.insert(lines.end(), body.begin(), body.end());
        m_main.LoadLines(lines);
        return Panel("P");
    }
    TXPanel& Panel(const std::string& name) { return dynamic_cast<TXPanel&>(*m_main.FindObject(name)); }

    ScratchDir m_dir;
    TWXFabrikor m_main;
};

// Style names are matched exactly: "free" and "Relative " with its trailing space meet no rule,
// yet the text is stored as written.
TEST_F(PanelKeys, StylesGiveDragHandlersAndStayOnTop)
{
    const struct {
        const char* Style;
        bool Drags, OnTop;
    } cases[] = {
        {"Free", true, false}, {"FreeFloating", true, true}, {"free", false, false},
        {"Relative", true, true}, {"Menu", false, true},     {"Relative ", false, false},
    };
    for (const auto& c : cases) {
        // Each case reads into a fresh object, so nothing from the previous style can carry over.
        TWXFabrikor main;
        main.LoadLines({"Wyvrax=V3.0", "Designer=1", "Object=Panel", "Name=P", std::string("Style=") + c.Style, "end"});
        auto& panel = dynamic_cast<TXPanel&>(*main.FindObject("P"));
        ASSERT_NE(panel.Window, nullptr);
        // Dragging by the skin is wired as a mouse-down handler, so whether one is assigned tells
        // whether the style drags.
        EXPECT_EQ(static_cast<bool>(panel.Window->OnMouseDown), c.Drags) << c.Style;
        EXPECT_EQ(panel.StaysOnTop(), c.OnTop) << c.Style;
        EXPECT_EQ(panel.Style, c.Style);
    }
}

// Left follows every reading, but Top does not: the value from the description is kept in
// DesignTop while the panel stays at its default.
TEST_F(PanelKeys, AFreePanelsTopMovesOnlyWhileTheSetStateFlagIsOn)
{
    TXPanel& p = Load({"Object=Panel", "Name=P", "Style=Free", "Top=100", "Left=50", "end", "Object=State", "Name=S",
                       "Object=Panel", "Name=P", "Top=120", "Left=70", "end", "endState"});
    EXPECT_EQ(p.GetLeft(), 50);
    EXPECT_EQ(p.GetTop(), 318) << "the first reading keeps the default top";
    EXPECT_EQ(p.DesignTop, 100);
    // ChangeState applies the state's keys without the flag, so Left becomes 70 and the top stays.
    // SetState applies the same state with the flag on, and Top=120 takes effect.
    m_main.ChangeState("S");
    EXPECT_EQ(p.GetLeft(), 70);
    EXPECT_EQ(p.GetTop(), 318);
    m_main.SetState("S");
    EXPECT_EQ(p.GetTop(), 120);
}

// Keys act in the order they are read, so the style in force when a line arrives decides how its
// number is used. Left comes after Style and becomes -20 - 10 = -30.
TEST_F(PanelKeys, TopAndLeftOfAFollowingPanelTakeTheMainDialogsOrigin)
{
    TXPanel& p = Load({"Object=MainDialog", "OLeft=10", "OTop=20", "end", "Object=Panel", "Name=P", "Top=50",
                       "Style=Relative", "Left=-20", "end"});
    EXPECT_EQ(p.GetTop(), 318) << "a Top before the Style line follows the free rule";
    EXPECT_EQ(p.GetLeft(), -30);
    // The style is Relative by now, so the same key subtracts the origin: 60 - 20 = 40. DesignTop
    // keeps the number as written.
    p.ApplyKey("Top=60", ModeLoad);
    EXPECT_EQ(p.GetTop(), 40);
    EXPECT_EQ(p.DesignTop, 60);
}

TEST_F(PanelKeys, BitmapSizesTheWindowAndNumbersMustConvert)
{
    m_dir.write("skin.bmp", SolidBmp(64, 48, Blue));
    BaseDir = m_dir.path().string() + "/";
    // P has no Style line and there is no main dialog origin, so Left=-20 stays as given. Q names
    // a file that does not exist, to bring in the fallback picture.
    TXPanel& p = Load({"Object=Panel", "Name=P", "Left=-20", "Bitmap=" + BaseDir + "skin.bmp", "Alignment=rightbottom",
                       "end", "Object=Panel", "Name=Q", "Bitmap=missing.bmp", "end"});
    EXPECT_EQ(p.GetLeft(), -20);
    EXPECT_EQ(p.Window->Width(), 64);
    EXPECT_EQ(p.Window->Height(), 48);
    EXPECT_EQ(p.Anchors(), (TAnchors{false, false, true, true}));
    EXPECT_EQ(Panel("Q").Window->Width(), 100) << "the fallback picture's size";
    EXPECT_EQ(Panel("Q").Window->Height(), 100);
    EXPECT_EQ(p.ParentControl(), GTK_WIDGET(p.Window->Client()));
    // A number followed by other characters is refused as a whole, and so is an empty colour.
    EXPECT_THROW(p.ApplyKey("ZOrder=1x", ModeState), EConvertError);
    EXPECT_THROW(p.ApplyKey("InvisibleColor=", ModeState), EConvertError);
    // BaseDir outlives this test, and PanelKeys has no TearDown that clears it as the main window
    // fixture does.
    BaseDir.clear();
}

using XRect = test::TShapeRect;

std::vector<XRect> BoundingShape(GtkWidget* widget)
{
    return test::WidgetShape(widget);
}

bool Covers(const std::vector<XRect>& shape, int x, int y)
{
    return test::ShapeCovers(shape, x, y);
}

Display* XDisplay()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// Coordinates are on the root window. After XSync the server has handled the move, and the
// resulting events are then dispatched, so callers can go on at once.
void PointerTo(int x, int y)
{
    XTestFakeMotionEvent(XDisplay(), -1, x, y, CurrentTime);
    XSync(XDisplay(), False);
    HandlePendingEvents();
}

// Reads where the window really is on the screen, as opposed to the position the panel object
// holds. The widget must be realized.
std::pair<int, int> ServerPosition(GtkWidget* window)
{
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
    return {x, y};
}

// What the window manager is asked for: the client messages that windows send to the root
// window, as a window manager would receive them.
class WindowManagerRequests {
public:
    // Uses a connection of its own, so reading these events takes none from GTK. It must exist
    // before the command under test, since events sent before the selection are not delivered;
    // XSync makes sure the server knows the selection by the time the constructor returns.
    WindowManagerRequests()
        : m_display(XOpenDisplay(nullptr))
    {
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
    }
    ~WindowManagerRequests() { XCloseDisplay(m_display); }
    WindowManagerRequests(const WindowManagerRequests&) = delete;
    WindowManagerRequests& operator=(const WindowManagerRequests&) = delete;

    // The windows asked to be iconified, and those asked to be no longer hidden.
    std::set<Window> Iconified;
    // Both sets add up over repeated calls to Collect.
    std::set<Window> Unhidden;

    void Collect()
    {
        // Once the server has answered the program's connection, it has sent this one every
        // message those requests caused.
        gdk_display_sync(gdk_display_get_default());
        // Brings the events the server has sent into this connection's queue, where XPending
        // counts them.
        XSync(m_display, False);
        const Atom changeState = XInternAtom(m_display, "WM_CHANGE_STATE", False);
        const Atom state = XInternAtom(m_display, "_NET_WM_STATE", False);
        const Atom hidden = XInternAtom(m_display, "_NET_WM_STATE_HIDDEN", False);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != ClientMessage)
                continue;
            const XClientMessageEvent& message = event.xclient;
            // A client asks to be iconified by sending WM_CHANGE_STATE with IconicState as its
            // first value.
            if (message.message_type == changeState && message.data.l[0] == IconicState)
                Iconified.insert(message.window);
            // In a _NET_WM_STATE message the first value is the action, 0 meaning remove, and the
            // second is the state it applies to.
            if (message.message_type == state && message.data.l[0] == 0
                && static_cast<Atom>(message.data.l[1]) == hidden)
                Unhidden.insert(message.window);
        }
    }

private:
    Display* m_display;
};

// The widget must be realized, as it has no X window before that.
Window XidOf(GtkWidget* widget)
{
    return GDK_WINDOW_XID(gtk_widget_get_window(widget));
}

class PanelWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A 100 x 80 main skin and a 60 x 40 panel skin whose top-left corner is cut away.
        m_dir.write("main.bmp", SolidBmp(100, 80, Blue));
        // The cut corner covers x and y from 0 to 9, so 9,9 is the last magenta pixel on the
        // diagonal and 10,0 already belongs to the panel.
        m_dir.write("panel.bmp", SkinBmp(60, 40, [](int x, int y) { return x < 10 && y < 10 ? Magenta : Blue; }));
    }

    // The dialog's size equals its skin's, 100 x 80, so the window starts with no growth. The
    // origin 10,20 is what relative panels subtract from their own position.
    TWXMainWindow& MakeWith(const TLines& panels)
    {
        // The normal state gives the main window its skin image, which the growth is measured from.
        TLines lines{"Object=MainDialog", "Width=100", "Height=80", "OLeft=10", "OTop=20", "Bitmap=main.bmp",
                     "NormalState=Normal", "end", "Object=Web", "Startpage=" + m_server.Url("/start.html"), "end",
                     "Object=State", "Name=Normal", "Object=MainDialog", "end", "endState"};
        lines.insert(lines.end(), panels.begin(), panels.end());
        auto& main = Make(lines);
        ShowAndWaitFor("/start.html");
        return main;
    }

    TXPanel& Panel(const std::string& name) { return dynamic_cast<TXPanel&>(*m_main->FindObject(name)); }
};

// Both panels have the same Left and Top and differ in their anchors, so one main window shows
// both rules.
TEST_F(PanelWindowTest, RelativePanelsKeepTheirPlaceBesideTheMovingMainWindow)
{
    auto& main = MakeWith({"Object=Panel", "Name=R", "Style=Relative", "Alignment=topleft", "Left=300", "Top=50",
                           "Bitmap=panel.bmp", "end", "Object=Panel", "Name=B", "Style=Menu", "Alignment=bottom",
                           "Left=300", "Top=50", "Bitmap=panel.bmp", "end"});
    // At the skin's own size nothing is added: 500 + 300 - 10 = 790 and 400 + 50 - 20 = 430.
    main.SetBounds(500, 400, 100, 80);
    ASSERT_TRUE(SpinUntil([&] { return Panel("R").GetLeft() == 790 && Panel("R").GetTop() == 430; }, 3000))
        << Panel("R").GetLeft() << "," << Panel("R").GetTop();
    // The window is now 40 wider and 30 taller than its skin. B, anchored at the bottom, moves to
    // 790 + 40 = 830 and 430 + 30 = 460.
    main.SetBounds(500, 400, 140, 110);
    ASSERT_TRUE(SpinUntil([&] { return Panel("B").GetLeft() == 830 && Panel("B").GetTop() == 460; }, 3000))
        << Panel("B").GetLeft() << "," << Panel("B").GetTop();
    EXPECT_EQ(Panel("R").GetLeft(), 790) << "whatever the main window's size";
    EXPECT_EQ(Panel("R").Window->Width(), 60) << "the panel's size stays";
}

TEST_F(PanelWindowTest, AStateShapesThePanelBySkinAndTheCommandsShowAndHideIt)
{
    MakeWith({"Object=Panel", "Name=P", "Style=Free", "Left=200", "Bitmap=panel.bmp", "InvisibleColor=$FF00FF",
              "Visible=1", "end", "Object=State", "Name=Look", "Object=Panel", "Name=P", "end", "endState"});
    TXPanel& p = Panel("P");
    ASSERT_TRUE(SpinUntil([&] { return gtk_widget_get_mapped(p.Window->Widget()); }, 3000));
    EXPECT_TRUE(Covers(BoundingShape(p.Window->Widget()), 0, 0)) << "rectangular until a state names it";

    m_main->SetState("Look");
    std::vector<XRect> shape;
    // Each poll reads the shape again and then tests it, so the variable holds the cut shape once
    // the wait succeeds.
    ASSERT_TRUE(SpinUntil([&] { return shape = BoundingShape(p.Window->Widget()), !Covers(shape, 0, 0); }, 3000));
    // The points lie on both sides of the cut: 9,9 is gone, 10,0 beside it remains, and 59,39 is
    // the last pixel of the 60 x 40 skin.
    EXPECT_FALSE(Covers(shape, 9, 9));
    EXPECT_TRUE(Covers(shape, 10, 0));
    EXPECT_TRUE(Covers(shape, 59, 39));
    EXPECT_EQ(p.Window->Width(), 60);
    EXPECT_EQ(p.Window->Height(), 40);

    // The target is found whatever its case, as the panel is named "P".
    RunCommand("p", "Hide");
    EXPECT_FALSE(p.Window->Visible());
    RunCommand("P", "Show");
    EXPECT_TRUE(p.Window->Visible());
}

TEST_F(PanelWindowTest, AMenuHidesOnceThePointerIsFoundOutsideItsRectangle)
{
    MakeWith({"Object=Panel", "Name=M", "Style=Menu", "Left=210", "Top=220", "Bitmap=panel.bmp", "end"});
    TXPanel& menu = Panel("M");
    // Positions are read back from the panel because a menu's place also depends on the main
    // window.
    const int left = menu.GetLeft();
    const int top = menu.GetTop();

    // The pointer must be inside before the menu shows, or the first tick would hide it.
    PointerTo(left + 5, top + 5);
    RunCommand("M", "Show");
    EXPECT_TRUE(menu.TimerEnabled());
    // One tick of the menu's timer, as it comes every 30 ms.
    menu.TimerTimer();
    EXPECT_TRUE(menu.Window->Visible()) << "the pointer is inside";
    // The skin is 60 wide, so left + 60 is the first column outside. From here the real timer does
    // the work.
    PointerTo(left + 60, top + 5);
    ASSERT_TRUE(SpinUntil([&] { return !menu.Window->Visible(); }, 2000)) << "the right edge line is outside";
    EXPECT_FALSE(menu.TimerEnabled());

    PointerTo(left + 5, top + 5);
    RunCommand("M", "Show");
    RunCommand("M", "Hide");
    // Hide does not stop the timer; it stops itself at the first tick that finds the pointer
    // outside.
    EXPECT_TRUE(menu.TimerEnabled()) << "hiding leaves the timer to its next tick outside";
    PointerTo(0, 0);
    ASSERT_TRUE(SpinUntil([&] { return !menu.TimerEnabled(); }, 2000));
    EXPECT_FALSE(menu.Window->Visible());
}

TEST_F(PanelWindowTest, MinimizeTakesThePanelsAlongAndTheyComeBackWithTheMainWindow)
{
    auto& main = MakeWith({"Object=Panel", "Name=P", "Style=Free", "Left=300", "Bitmap=panel.bmp", "Visible=1", "end",
                           "Object=Panel", "Name=Hidden", "Style=Free", "Left=300", "Bitmap=panel.bmp", "end"});
    TXPanel& p = Panel("P");
    ASSERT_TRUE(SpinUntil([&] { return gtk_widget_get_mapped(p.Window->Widget()); }, 3000));
    // Created before the command, so that it hears the requests Minimize causes.
    WindowManagerRequests requests;
    RunCommand("Main Dialog", "Minimize");
    requests.Collect();
    // Comparing the whole set also proves that nothing was asked for the panel named Hidden.
    EXPECT_EQ(requests.Iconified, (std::set<Window>{XidOf(main.WindowWidget), XidOf(p.Window->Widget())}))
        << "a hidden panel stays as it is";
    // The window manager restores the main window.
    GdkEvent* restored = gdk_event_new(GDK_WINDOW_STATE);
    // gdk_event_free releases the event's window, so the event needs a reference of its own.
    restored->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(main.WindowWidget)));
    // A changed iconified bit together with a new state of 0 says that the window has just stopped
    // being iconified.
    restored->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
    restored->window_state.new_window_state = static_cast<GdkWindowState>(0);
    gtk_widget_event(main.WindowWidget, restored);
    gdk_event_free(restored);
    requests.Collect();
    EXPECT_TRUE(requests.Unhidden.count(XidOf(p.Window->Widget()))) << "the panel comes back with it";
}

TEST_F(PanelWindowTest, AFreePanelIsDraggedByItsSkin)
{
    MakeWith({"Object=Panel", "Name=P", "Style=Free", "Left=300", "Bitmap=panel.bmp", "Visible=1", "end"});
    TXPanel& p = Panel("P");
    ASSERT_TRUE(SpinUntil([&] { return gtk_widget_get_mapped(p.Window->Widget()); }, 3000));
    // Being mapped is not enough for real pointer input; the drag waits until the panel has been
    // drawn.
    ASSERT_TRUE(WaitDrawn(p.Window->Widget()));
    const auto [x0, y0] = ServerPosition(p.Window->Widget());
    // The press lands in the middle of the 60 x 40 skin, and the panel should then move by exactly
    // the pointer's 60,40.
    DragFrom(XDisplay(), x0 + 30, y0 + 20, 60, 40);
    ASSERT_TRUE(SpinUntil([&] { return ServerPosition(p.Window->Widget()) == std::pair{x0 + 60, y0 + 40}; }, 3000))
        << ServerPosition(p.Window->Widget()).first << "," << ServerPosition(p.Window->Widget()).second;
    EXPECT_EQ(p.GetLeft(), x0 + 60);
}

TEST_F(PanelWindowTest, PressingARelativePanelDragsTheMainWindowWhichTheRightButtonDoesNot)
{
    auto& main = MakeWith({"Object=Panel", "Name=R", "Style=Relative", "Left=300", "Top=50", "Bitmap=panel.bmp",
                           "Visible=1", "end"});
    TXPanel& p = Panel("R");
    // With the window at 100,100 and no growth, the panel belongs at 100 + 300 - 10 = 390 and 100
    // + 50 - 20 = 130. Both must have arrived before a press at fixed coordinates can hit the
    // panel.
    main.SetBounds(100, 100, 100, 80);
    ASSERT_TRUE(SpinUntil([&] { return ServerPosition(main.Form().Widget()) == std::pair{100, 100}; }, 3000));
    ASSERT_TRUE(SpinUntil([&] { return ServerPosition(p.Window->Widget()) == std::pair{390, 130}; }, 3000));

    // Presses the middle of the panel and pulls by 40,20, which moves the main window to 140,120
    // and takes the panel to 430,150.
    auto drag = [&](unsigned button) { DragFrom(XDisplay(), 390 + 30, 130 + 20, 40, 20, button); };
    drag(3);
    EXPECT_EQ(ServerPosition(main.Form().Widget()), (std::pair{100, 100})) << "the right button moves nothing";

    // The left drag moves by its own steps only: a move the right one made would show in the end.
    drag(1);
    ASSERT_TRUE(SpinUntil([&] { return ServerPosition(main.Form().Widget()) == std::pair{140, 120}; }, 3000))
        << ServerPosition(main.Form().Widget()).first << "," << ServerPosition(main.Form().Widget()).second;
    ASSERT_TRUE(SpinUntil([&] { return ServerPosition(p.Window->Widget()) == std::pair{430, 150}; }, 3000))
        << "the panel keeps its place beside it";
}

TEST_F(PanelWindowTest, AButtonWhoseCommandIsMoveDragsItsPanel)
{
    m_dir.write("button.bmp", SolidBmp(20, 20, 0x30C030));
    // "Plain" is no style the panel acts on, so the skin has no drag of its own and any movement
    // must come from the button's action. The first "end" closes the action and the second the
    // button.
    MakeWith({"Object=Panel", "Name=P", "Style=Plain", "Left=310", "Bitmap=panel.bmp", "end",
              "Object=Button", "Name=Grip", "Parent=P", "Mask=button.bmp", "Object=Action", "Target=P",
              "Command=Move", "end", "end"});
    TXPanel& p = Panel("P");
    auto& grip = dynamic_cast<TXButton&>(*m_main->FindObject("Grip"));
    grip.Relayout();
    // The description has no Visible=1, so the panel has to be shown here.
    p.ShowPanel();
    ASSERT_TRUE(SpinUntil([&] { return gtk_widget_get_mapped(p.Window->Widget()); }, 3000));
    ASSERT_TRUE(WaitDrawn(p.Window->Widget()));
    // The button covers x from 0 to 19 of the panel, which is why a press at 5,5 reaches it.
    ASSERT_EQ(grip.ImageButton->Left(), 0);
    ASSERT_EQ(grip.ImageButton->Width(), 20);
    const auto [x0, y0] = ServerPosition(p.Window->Widget());
    DragFrom(XDisplay(), x0 + 5, y0 + 5, 40, 40);
    ASSERT_TRUE(SpinUntil([&] { return ServerPosition(p.Window->Widget()) == std::pair{x0 + 40, y0 + 40}; }, 3000))
        << ServerPosition(p.Window->Widget()).first << "," << ServerPosition(p.Window->Widget()).second;
    EXPECT_FALSE(p.Window->OnMouseDown) << "a style that meets no test gives the skin no drag";
}

}
}
