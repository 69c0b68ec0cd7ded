// Children placed in groups: the order they are drawn in, the container they report, their
// positions on screen, and groups that refill after a removal.
#include <gtest/gtest.h>

#include "platform/GObjectPtr.h"
#include "skinwin/PlacedChildren.h"
#include "support/GtkTestUtils.h"

#include <vector>

namespace fab::test {
namespace {

// The children, each a drawing area, in the order GTK draws them when it paints the window.
std::vector<GtkWidget*>* g_drawn = nullptr;

// Notes the child only while Drawn is collecting; frames that GTK paints by itself in between are
// ignored. Returning FALSE lets the drawing go on to other handlers.
gboolean on_child_draw(GtkWidget* child, cairo_t*, gpointer)
{
    if (g_drawn)
        g_drawn->push_back(child);
    return FALSE;
}

// Draws the window, or only the area given, as GTK does when that area is invalidated; or
// into a surface without bounds, as a recording of the whole window is drawn.
std::vector<GtkWidget*> Drawn(GtkWidget* window, const GdkRectangle* area = nullptr, bool unbounded = false)
{
    // What changed since the last frame is laid out first, as the next frame would.
    gtk_container_check_resize(GTK_CONTAINER(window));
    std::vector<GtkWidget*> drawn;
    // Points at a local vector, so it must be null again before the function returns. A frame
    // painted later by the main loop would otherwise write to a vector that is gone.
    g_drawn = &drawn;
    // A recording surface without extents has no bounds, so the clip does not limit what is drawn.
    // The image surface of 500 x 400 is as large as the largest window used here.
    cairo_surface_t* surface = unbounded ? cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr)
                                         : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 500, 400);
    cairo_t* cr = cairo_create(surface);
    // The clip must be set before the drawing starts, since it is what tells the widgets which
    // area is wanted.
    if (area) {
        gdk_cairo_rectangle(cr, area);
        cairo_clip(cr);
    }
    // Draws at once, without waiting for a frame, so the list is complete when the call returns.
    gtk_widget_draw(window, cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_drawn = nullptr;
    return drawn;
}

// Children put with PutPlaced sit inside groups, so for them this counts the groups. The list
// belongs to the caller and is freed; the widgets in it do not.
size_t DirectChildren(GtkWidget* container)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    const size_t n = g_list_length(children);
    g_list_free(children);
    return n;
}

// The widget is returned with a floating reference, which the container it is put into takes over.
// Its size of 10 x 10 is what the drawn areas further down are worked out from.
GtkWidget* NewChild()
{
    GtkWidget* child = gtk_drawing_area_new();
    gtk_widget_set_size_request(child, 10, 10);
    g_signal_connect(child, "draw", G_CALLBACK(on_child_draw), nullptr);
    gtk_widget_show(child);
    return child;
}

// Each test runs twice, with false for a GtkFixed and true for a GtkLayout, as groups must work
// the same in both.
class PlacedChildrenTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        // Takes over the floating reference, so the container belongs to the fixture and outlives
        // the window that shows it.
        m_container = GObjectPtr<GtkWidget>::refSink(GetParam() ? gtk_layout_new(nullptr, nullptr) : gtk_fixed_new());
        gtk_widget_set_size_request(m_container.get(), 400, 300);
    }
    void TearDown() override
    {
        if (m_window)
            gtk_widget_destroy(m_window);
    }
    GtkWidget* Container() const { return m_container.get(); }
    // Shows the container in a window and waits until every child can be drawn.
    std::vector<GtkWidget*> DrawnWhenShown(const std::vector<GtkWidget*>& children)
    {
        // A window made earlier is kept, so a test can first set m_window to one with its own
        // arrangement.
        if (!m_window)
            m_window = ShowInWindow(Container(), 400, 300);
        // A child is drawable only once it is visible and mapped, which needs the main loop to
        // run. Drawing earlier would leave children out of the list.
        EXPECT_TRUE(SpinUntil([&] {
            for (GtkWidget* c : children)
                if (!gtk_widget_is_drawable(c))
                    return false;
            return true;
        }));
        return Drawn(m_window);
    }

    GObjectPtr<GtkWidget> m_container;
    GtkWidget* m_window = nullptr;
};

TEST_P(PlacedChildrenTest, ManyChildrenKeepTheOrderTheyWerePutInAndTheirContainer)
{
    // Fills two groups and puts ten children in a third, which gives the three direct children
    // expected below.
    const size_t count = 2 * PlacedGroupSize + 10;
    std::vector<GtkWidget*> put;
    for (size_t i = 0; i < count; ++i) {
        put.push_back(NewChild());
        PutPlaced(Container(), put.back(), static_cast<int>(i % 300), static_cast<int>(i % 200));
    }
    EXPECT_EQ(DrawnWhenShown(put), put) << "drawn in the order put, across every group";
    EXPECT_EQ(PlacedDrawingOrder(Container()), put);
    EXPECT_EQ(DirectChildren(Container()), 3u) << "groups of a bounded size";
    // The answer must be the container given to PutPlaced, not the group that is the child's real
    // parent.
    for (GtkWidget* child : put)
        ASSERT_EQ(PlacedContainer(child), Container());
}

// The direct child is put between the two placed ones but is drawn before both. Order of putting
// decides only among placed children.
TEST_P(PlacedChildrenTest, PlacedChildrenAreDrawnOverAChildPutThereOtherwise)
{
    GtkWidget* first = NewChild();
    PutPlaced(Container(), first, 0, 0);
    GtkWidget* direct = NewChild();
    if (GTK_IS_FIXED(Container()))
        gtk_fixed_put(GTK_FIXED(Container()), direct, 0, 0);
    else
        gtk_layout_put(GTK_LAYOUT(Container()), direct, 0, 0);
    GtkWidget* second = NewChild();
    PutPlaced(Container(), second, 0, 0);
    EXPECT_EQ(DrawnWhenShown({first, direct, second}), (std::vector<GtkWidget*>{direct, first, second}));
}

TEST_P(PlacedChildrenTest, PositionsAreTheContainersOwnInEveryGroup)
{
    m_window = ShowInWindow(Container(), 400, 300);
    std::vector<GtkWidget*> put;
    for (size_t i = 0; i < PlacedGroupSize + 5; ++i) {
        put.push_back(NewChild());
        PutPlaced(Container(), put.back(), 1, 2);
    }
    MovePlaced(put.front(), 30, 40);
    MovePlaced(put.back(), 70, 80);
    // A move takes effect with the next layout, so the position is polled. The start value of -1
    // cannot be taken for the place awaited.
    ASSERT_TRUE(SpinUntil([&] {
        int x = -1, y = -1;
        gtk_widget_translate_coordinates(put.back(), Container(), 0, 0, &x, &y);
        return x == 70 && y == 80;
    }));
    int x = -1, y = -1;
    gtk_widget_translate_coordinates(put.front(), Container(), 0, 0, &x, &y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    // The first child of the second group was not moved and must still be at (1, 2), counted from
    // the container and not from its group.
    gtk_widget_translate_coordinates(put[PlacedGroupSize], Container(), 0, 0, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}

TEST_P(PlacedChildrenTest, RemovedChildrenLeaveRoomInTheirGroup)
{
    std::vector<GtkWidget*> put;
    for (size_t i = 0; i < PlacedGroupSize; ++i) {
        put.push_back(NewChild());
        PutPlaced(Container(), put.back(), 0, 0);
    }
    // The container may hold the only reference to the child. This one keeps it valid after the
    // removal, when it is asked for its container.
    const auto kept = GObjectPtr<GtkWidget>::ref(put[3]);
    RemovePlaced(put[3]);
    // The platform's own removal counts as well.
    gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(put[4])), put[4]);
    EXPECT_EQ(PlacedContainer(put[3]), nullptr);
    // Two children were removed from the full group, so the next two fill it again and there is
    // still one group. The third finds no room and opens another.
    PutPlaced(Container(), NewChild(), 0, 0);
    PutPlaced(Container(), NewChild(), 0, 0);
    EXPECT_EQ(DirectChildren(Container()), 1u);
    PutPlaced(Container(), NewChild(), 0, 0);
    EXPECT_EQ(DirectChildren(Container()), 2u);
}

TEST_P(PlacedChildrenTest, AChildMovedToTheEndIsDrawnAfterEveryGroupAtItsPlace)
{
    std::vector<GtkWidget*> put;
    for (size_t i = 0; i < PlacedGroupSize + 5; ++i) {
        put.push_back(NewChild());
        PutPlaced(Container(), put.back(), static_cast<int>(i), 7);
    }
    EXPECT_TRUE(IsPlacedLast(put.back()));
    EXPECT_FALSE(IsPlacedLast(put[PlacedGroupSize - 1])) << "last of its group, but a group follows";
    const std::vector<GtkWidget*> before = DrawnWhenShown(put);
    EXPECT_EQ(before, put);
    GtkWidget* group = gtk_widget_get_parent(put.front());
    MovePlacedToEnd(put.front());
    // The first child is now last and the others move up: 0, 1, 2, 3 becomes 1, 2, 3, 0, across
    // the groups although the child keeps its parent.
    std::vector<GtkWidget*> expected(put.begin() + 1, put.end());
    expected.push_back(put.front());
    EXPECT_EQ(Drawn(m_window), expected);
    EXPECT_EQ(gtk_widget_get_parent(put.front()), group) << "it stays in its group";
    // Removed, it is drawn no more, and the rest keep their order.
    const auto kept = GObjectPtr<GtkWidget>::ref(put[1]);
    RemovePlaced(put[1]);
    // The child just removed, put[1], stands first in the expected order since put[0] went to the
    // end.
    expected.erase(expected.begin());
    EXPECT_EQ(Drawn(m_window), expected);
    EXPECT_TRUE(IsPlacedLast(put.front()));
    EXPECT_EQ(PlacedContainer(put.front()), Container());
    int x = -1, y = -1;
    // Reads the place stored by the parent. The child was put first, at (0, 7), and changing the
    // drawing order must not move it.
    gtk_container_child_get(GTK_CONTAINER(gtk_widget_get_parent(put.front())), put.front(), "x", &x, "y", &y, nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 7);
}

TEST_P(PlacedChildrenTest, AnAreaDrawnAgainDrawsTheChildrenThatReachIntoItAndNoOthers)
{
    // The container stands away from the window's corner, so that its own coordinates and
    // the window's differ; the children fill more than one group.
    GtkWidget* outer = gtk_fixed_new();
    gtk_fixed_put(GTK_FIXED(outer), Container(), 50, 60);
    m_window = ShowInWindow(outer, 500, 400);
    std::vector<GtkWidget*> put;
    for (size_t i = 0; i < PlacedGroupSize + 3; ++i) {
        put.push_back(NewChild());
        PutPlaced(Container(), put.back(), 0, 0);
    }
    GtkWidget* inFirstGroup = put[5];
    GtkWidget* inSecondGroup = put[PlacedGroupSize + 1];
    // In the window, with the container at (50, 60), this child covers x 150 to 159 and y 160 to
    // 169. The next one covers x 250 to 259 and y 100 to 109. The others stay at (50, 60), outside
    // every area below.
    MovePlaced(inFirstGroup, 100, 100);
    MovePlaced(inSecondGroup, 200, 40);
    // Also waits until all children are laid out and drawn, so that the areas are checked against
    // their final places.
    ASSERT_EQ(DrawnWhenShown(put).size(), put.size());
    // Areas are in window coordinates as x, y, width and height. (259, 109) is the last pixel of
    // the second child, and (160, 170) is one step past the first child on both axes, so nothing
    // is drawn there.
    const struct {
        const char* What;
        GdkRectangle Area;
        std::vector<GtkWidget*> Expected;
    } cases[] = {
        {"inside one child of the first group", {155, 165, 2, 2}, {inFirstGroup}},
        {"the last pixel of a child of the second group", {259, 109, 1, 1}, {inSecondGroup}},
        {"over both", {150, 100, 120, 80}, {inFirstGroup, inSecondGroup}},
        {"just past a child's edge", {160, 170, 5, 5}, {}},
        {"the window's corner, outside the container", {0, 0, 20, 20}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Drawn(m_window, &c.Area), c.Expected) << c.What;
    // Without an area and without bounds no child may be skipped, and the order must be the one
    // the groups report.
    EXPECT_EQ(Drawn(m_window, nullptr, true), PlacedDrawingOrder(Container())) << "a surface without bounds";
}

INSTANTIATE_TEST_SUITE_P(FixedAndLayout, PlacedChildrenTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Layout" : "Fixed"; });

}
}
