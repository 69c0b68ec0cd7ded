// The stacking order: its stable ascending sort, the order controls are brought to the front
// in, and the real stacking of image buttons on a window.
#include "support/GtkTestUtils.h"
#include "engine/BrowserClasses.h"
#include "skinwin/UWyvFrame.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <memory>

namespace fab {
namespace {

// Stand-ins for controls: the list never looks behind them when the raise is a test's own.
GtkWidget* Control(uintptr_t id)
{
    return reinterpret_cast<GtkWidget*>(id);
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
    orderer.Add(nullptr, 1);
    orderer.Add(Control(7), 0);
    std::vector<uintptr_t> raised;
    orderer.BringToFront = [&](GtkWidget* w) { raised.push_back(reinterpret_cast<uintptr_t>(w)); };
    orderer.Apply();
    EXPECT_EQ(raised, (std::vector<uintptr_t>{7}));
    orderer.Clear();
    EXPECT_EQ(orderer.Count(), 0u);
}

// Which of three overlapping frames is on top, as the window system stacks their windows.
TEST(ZOrderWindows, TheHighestValueEndsOnTopAndOfEqualValuesTheOneAddedLast)
{
    ASSERT_TRUE(test::EnsureGtk());
    GtkWidget* fixed = gtk_fixed_new();
    GtkWidget* window = test::ShowInWindow(fixed, 200, 200);
    std::vector<std::unique_ptr<TWyvFrame>> frames;
    for (int i = 0; i < 3; ++i) {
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
    TZOrderer orderer;
    const int values[] = {5, 3, 5};
    for (int i = 0; i < 3; ++i)
        orderer.Add(frames[static_cast<size_t>(i)]->Widget(), values[i]);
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
}
