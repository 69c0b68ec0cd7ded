// The stacking order: its stable ascending sort, the order controls are brought to the front
// in, the real stacking of image buttons on a window, and what a real main window draws and
// where its clicks go.
#include "MainWindowFixture.h"
#include "support/SkinFixtureFiles.h"
#include "support/GtkTestUtils.h"
#include "support/XPixel.h"
#include "support/XPointer.h"
#include "engine/BrowserClasses.h"
#include "engine/Elements.h"
#include "skinwin/PlacedChildren.h"
#include "skinwin/UWyvFrame.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace fab {
namespace {

using namespace test;

// Stand-ins for controls: the list never looks behind them when the raise is a test's own.
TZOrderer::TControlSource Control(uintptr_t id)
{
    return [id] { return reinterpret_cast<GtkWidget*>(id); };
}

TEST(ZOrderSort, AscendingWithEqualValuesInTheOrderAdded)
{
    struct Case {
        const char* name;
        std::vector<int> values;
        std::vector<uintptr_t> raised;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"5, 3, 5", {5, 3, 5}, {2, 1, 3}},
        {"descending", {9, 4, 1}, {3, 2, 1}},
        {"all equal", {7, 7, 7, 7}, {1, 2, 3, 4}},
        {"negatives", {0, -2, 3, -2}, {2, 4, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TZOrderer orderer;
        for (size_t i = 0; i < c.values.size(); ++i)
            orderer.Add(Control(i + 1), c.values[i]);
        std::vector<uintptr_t> raised;
        orderer.BringToFront = [&](GtkWidget* w) { raised.push_back(reinterpret_cast<uintptr_t>(w)); };
        orderer.Apply();
        EXPECT_EQ(raised, c.raised);
        orderer.Apply();
        EXPECT_EQ(raised.size(), 2 * c.raised.size()) << "applied again, the sorted list stays sorted";
    }
}

TEST(ZOrderSort, ControlsThatAreMissingAreLeftOutAndClearEmptiesTheList)
{
    TZOrderer orderer;
    orderer.Add([] { return nullptr; }, 1);
    orderer.Add(nullptr, 2);
    orderer.Add(Control(7), 0);
    std::vector<uintptr_t> raised;
    orderer.BringToFront = [&](GtkWidget* w) { raised.push_back(reinterpret_cast<uintptr_t>(w)); };
    orderer.Apply();
    EXPECT_EQ(raised, (std::vector<uintptr_t>{7}));
    orderer.Clear();
    EXPECT_EQ(orderer.Count(), 0u);
}

// Which of three overlapping frames is on top, as the window system stacks their windows:
// the order applied to shown frames, and applied before the window is shown, as the show
// handler applies it, when the frames have no windows yet.
TEST(ZOrderWindows, TheHighestValueEndsOnTopAndOfEqualValuesTheOneAddedLast)
{
    ASSERT_TRUE(test::EnsureGtk());
    for (const bool beforeShown : {false, true}) {
        SCOPED_TRACE(beforeShown ? "applied before the window is shown" : "applied to shown frames");
        GtkWidget* fixed = gtk_fixed_new();
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
        gtk_container_add(GTK_CONTAINER(window), fixed);
        std::vector<std::unique_ptr<TWyvFrame>> frames;
        for (int i = 0; i < 3; ++i) {
            frames.push_back(std::make_unique<TWyvFrame>());
            frames.back()->SetParent(fixed);
            frames.back()->SetBounds(10, 10, 50, 50);
            frames.back()->Show();
        }
        TZOrderer orderer;
        const int values[] = {5, 3, 5};
        for (int i = 0; i < 3; ++i)
            orderer.Add([w = frames[static_cast<size_t>(i)]->Widget()] { return w; }, values[i]);
        if (beforeShown)
            orderer.Apply();
        gtk_widget_show_all(window);
        ASSERT_TRUE(test::SpinUntil([&] {
            for (auto& f : frames)
                if (!gtk_widget_get_mapped(f->Widget()))
                    return false;
            return true;
        }));
        if (!beforeShown)
            orderer.Apply();
        GdkWindow* parent = gdk_window_get_parent(gtk_widget_get_window(frames[0]->Widget()));
        // GDK lists the children of a window topmost first.
        std::vector<GdkWindow*> order;
        for (GList* l = gdk_window_peek_children(parent); l; l = l->next) {
            for (auto& f : frames)
                if (l->data == gtk_widget_get_window(f->Widget()))
                    order.push_back(static_cast<GdkWindow*>(l->data));
        }
        ASSERT_EQ(order.size(), 3u);
        EXPECT_EQ(order[0], gtk_widget_get_window(frames[2]->Widget())) << "the second 5 on top";
        EXPECT_EQ(order[1], gtk_widget_get_window(frames[0]->Widget()));
        EXPECT_EQ(order[2], gtk_widget_get_window(frames[1]->Widget())) << "the 3 lowest";
        frames.clear();
        gtk_widget_destroy(window);
    }
}

// Many states in turn, each stacking some of the frames: the windows and the drawing order
// always end as raising each listed control in turn would leave them, also when only a few
// must move or none does.
TEST(ZOrderWindows, EveryStateEndsAsBringingEachControlToTheFrontInTurn)
{
    ASSERT_TRUE(test::EnsureGtk());
    GtkWidget* fixed = gtk_fixed_new();
    GtkWidget* window = test::ShowInWindow(fixed, 200, 200);
    constexpr size_t Count = 7;
    std::vector<std::unique_ptr<TWyvFrame>> frames;
    for (size_t i = 0; i < Count; ++i) {
        frames.push_back(std::make_unique<TWyvFrame>());
        frames.back()->SetParent(fixed);
        frames.back()->SetBounds(10, 10, 50, 50);
        frames.back()->Show();
    }
    ASSERT_TRUE(test::SpinUntil([&] {
        for (auto& f : frames)
            if (!gtk_widget_get_mapped(f->Widget()))
                return false;
        return true;
    }));
    GdkWindow* parent = gdk_window_get_parent(gtk_widget_get_window(frames[0]->Widget()));
    auto stacking = [&] {
        std::vector<GtkWidget*> order;
        for (GList* l = gdk_window_peek_children(parent); l; l = l->next)
            for (auto& f : frames)
                if (l->data == gtk_widget_get_window(f->Widget()))
                    order.push_back(f->Widget());
        return order;
    };
    // The model: topmost first for the windows, first drawn first for the drawing order.
    std::vector<GtkWidget*> windows = stacking();
    std::vector<GtkWidget*> drawn = PlacedDrawingOrder(fixed);
    ASSERT_EQ(drawn.size(), Count);
    std::mt19937 random(22);
    for (int state = 0; state < 60; ++state) {
        SCOPED_TRACE(state);
        TZOrderer orderer;
        std::vector<std::pair<int, GtkWidget*>> listed;
        // Now and then the same values as before, so that nothing needs to move.
        const bool again = state % 5 == 4;
        static std::vector<std::pair<int, GtkWidget*>> previous;
        if (again) {
            listed = previous;
        } else {
            for (auto& f : frames)
                if (random() % 4 != 0)
                    listed.emplace_back(static_cast<int>(random() % 5), f->Widget());
            if (!listed.empty() && random() % 3 == 0)
                listed.push_back(listed[random() % listed.size()]);
        }
        previous = listed;
        for (const auto& [z, w] : listed)
            orderer.Add([w = w] { return w; }, z);
        orderer.Apply();
        std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [z, w] : listed) {
            windows.erase(std::find(windows.begin(), windows.end(), w));
            windows.insert(windows.begin(), w);
            drawn.erase(std::find(drawn.begin(), drawn.end(), w));
            drawn.push_back(w);
        }
        ASSERT_EQ(stacking(), windows);
        ASSERT_EQ(PlacedDrawingOrder(fixed), drawn);
    }
    frames.clear();
    gtk_widget_destroy(window);
}

// A main window of 200 x 100 whose web view covers it all, drawing a green page.
class ZOrderWindowTest : public MainWindowFixture {
protected:
    static constexpr uint32_t Green = 0x20C040;

    TWXMainWindow& MakeWindow(const std::vector<std::string>& elements, const std::vector<std::string>& state)
    {
        m_server.AddPage("/green.html", "<html><body style=\"margin:0;background:#20c040;height:100%\" "
                                        "onclick=\"new Image().src='/clicked'\"></body></html>");
        m_server.AddPage("/clicked", "", "image/png");
        m_dir.write("Graphics/z-skin.bmp", SolidBmp(200, 100, 0x2060A0));
        std::vector<std::string> lines{"Object=MainDialog", "Width=200", "Height=100", "Position=Upper Left",
                                       "NormalState=Normal", "end", "Object=Web",
                                       "Startpage=" + m_server.Url("/green.html"), "end"};
        lines.insert(lines.end(), elements.begin(), elements.end());
        lines.insert(lines.end(), {"Object=State", "Name=Normal", "Object=MainDialog", "Bitmap=Graphics\\z-skin.bmp",
                                   "end", "Object=Web", "Left=0", "Top=0", "Width=200", "Height=100", "ZOrder=10",
                                   "end"});
        lines.insert(lines.end(), state.begin(), state.end());
        lines.emplace_back("endState");
        return Make(lines);
    }

    Display* XDisplay() const { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

    static bool IsLastChild(GtkWidget* container, GtkWidget* child)
    {
        return PlacedContainer(child) == container && IsPlacedLast(child);
    }
};

TEST_F(ZOrderWindowTest, ALabelBelowTheWebViewIsDrawnAndClickedBelowIt)
{
    // The label is made after the web view, so without the stacking order it would be drawn
    // over the page.
    auto& main = MakeWindow({"Object=Label", "Name=Under", "Parent=Main Dialog", "Color=$0000FF", "Height=20", "end"},
                            {"Object=Label", "Name=Under", "Left=20", "Top=20", "Width=40", "ZOrder=1", "end"});
    ShowAndWaitFor("/green.html");
    const int x = main.Left() + 30;
    const int y = main.Top() + 30;
    EXPECT_TRUE(SpinUntil([&] { return ScreenPixel(XDisplay(), x, y) == Green; }))
        << std::hex << ScreenPixel(XDisplay(), x, y);
    ClickAt(XDisplay(), x, y);
    EXPECT_TRUE(SpinUntil([&] { return m_server.RequestCount("/clicked") > 0; })) << "the page takes the click";
}

TEST_F(ZOrderWindowTest, AnEditStacksTheControlItHasWhenTheOrderIsApplied)
{
    // The state's "ZOrder" comes before its "Style", which replaces the control: the new one
    // is stacked, and the old one, gone, is never touched.
    auto& main = MakeWindow({"Object=Edit", "Name=Field", "Parent=Main Dialog", "Style=Simple", "end", "Object=Label",
                             "Name=After", "Parent=Main Dialog", "end"},
                            {"Object=Edit", "Name=Field", "Left=20", "Top=20", "Width=40", "Height=20", "ZOrder=12",
                             "Style=Simple", "end"});
    auto& edit = dynamic_cast<TXEdit&>(*main.FindObject("Field"));
    ASSERT_TRUE(edit.Control());
    // Held here, so that a new control cannot take the old one's memory and hide a stale entry.
    const GObjectPtr<GtkWidget> first = GObjectPtr<GtkWidget>::ref(edit.Control()->Widget());
    ShowAndWaitFor("/green.html");
    ASSERT_NE(edit.Control()->Widget(), first.get());
    EXPECT_TRUE(IsLastChild(main.ClientArea(), edit.Control()->Widget()));
    main.SetState("Normal");
    EXPECT_TRUE(IsLastChild(main.ClientArea(), edit.Control()->Widget())) << "and again in the next state";
}

}
}
