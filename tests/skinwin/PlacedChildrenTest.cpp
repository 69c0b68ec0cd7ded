// Children placed in groups: the order they are drawn in, the container they report, their
// positions on screen, and groups that refill after a removal.
#include <gtest/gtest.h>

#include "platform/GObjectPtr.h"
#include "skinwin/PlacedChildren.h"
#include "support/GtkTestUtils.h"

#include <vector>

namespace fab::test {
namespace {

// Every widget below the container in the order GTK draws them: depth first, in each
// container's own order.
void CollectDrawingOrder(GtkWidget* widget, std::vector<GtkWidget*>& out)
{
    // Drawing areas are no containers, so the recursion ends at them.
    if (!GTK_IS_CONTAINER(widget))
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c; c = c->next) {
        // A container is listed before what is in it, which gives the depth first order.
        out.push_back(GTK_WIDGET(c->data));
        CollectDrawingOrder(GTK_WIDGET(c->data), out);
    }
    // The list belongs to the caller, but the widgets in it don't, so only its nodes are freed.
    g_list_free(children);
}

// Keeps the drawing areas, the kind NewChild makes, and so leaves out the group containers between
// them and the outer container.
std::vector<GtkWidget*> Leaves(GtkWidget* container)
{
    std::vector<GtkWidget*> all;
    CollectDrawingOrder(container, all);
    std::vector<GtkWidget*> leaves;
    for (GtkWidget* w : all)
        if (GTK_IS_DRAWING_AREA(w))
            leaves.push_back(w);
    return leaves;
}

// Counts only the container's own children, which are the groups as well as any child put there
// without PutPlaced.
size_t DirectChildren(GtkWidget* container)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    const size_t n = g_list_length(children);
    g_list_free(children);
    return n;
}

// The new widget has a floating reference, which the container it is put into takes over.
GtkWidget* NewChild()
{
    GtkWidget* child = gtk_drawing_area_new();
    gtk_widget_set_size_request(child, 10, 10);
    gtk_widget_show(child);
    return child;
}

// The parameter picks the container: true for a GtkLayout, false for a GtkFixed.
class PlacedChildrenTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        // Takes over the floating reference, so the container lives as long as the fixture even if
        // a window that held it is destroyed.
        m_container = GObjectPtr<GtkWidget>::refSink(GetParam() ? gtk_layout_new(nullptr, nullptr) : gtk_fixed_new());
        gtk_widget_set_size_request(m_container.get(), 400, 300);
    }
    void TearDown() override
    {
        if (m_window)
            gtk_widget_destroy(m_window);
    }
    GtkWidget* Container() const { return m_container.get(); }

    GObjectPtr<GtkWidget> m_container;
    // Stays null in tests that need no window; the others leave it to TearDown to destroy.
    GtkWidget* m_window = nullptr;
};

TEST_P(PlacedChildrenTest, ManyChildrenKeepTheOrderTheyWerePutInAndTheirContainer)
{
    // Two full groups and ten children over, which is why three groups are expected below.
    const size_t count = 2 * PlacedGroupSize + 10;
    std::vector<GtkWidget*> put;
    for (size_t i = 0; i < count; ++i) {
        put.push_back(NewChild());
        PutPlaced(Container(), put.back(), static_cast<int>(i % 300), static_cast<int>(i % 200));
    }
    EXPECT_EQ(Leaves(Container()), put) << "drawn in the order put, across every group";
    EXPECT_EQ(DirectChildren(Container()), 3u) << "groups of a bounded size";
    for (GtkWidget* child : put)
        ASSERT_EQ(PlacedContainer(child), Container());
}

TEST_P(PlacedChildrenTest, AChildPutAfterAnotherKindOfChildIsDrawnAfterIt)
{
    GtkWidget* first = NewChild();
    PutPlaced(Container(), first, 0, 0);
    GtkWidget* direct = NewChild();
    if (GTK_IS_FIXED(Container()))
        gtk_fixed_put(GTK_FIXED(Container()), direct, 0, 0);
    else
        gtk_layout_put(GTK_LAYOUT(Container()), direct, 0, 0);
    // The group of the first child still has room, but using it would draw this child before the
    // direct one. A new group has to be started behind it.
    GtkWidget* second = NewChild();
    PutPlaced(Container(), second, 0, 0);
    EXPECT_EQ(Leaves(Container()), (std::vector<GtkWidget*>{first, direct, second}));
}

TEST_P(PlacedChildrenTest, PositionsAreTheContainersOwnInEveryGroup)
{
    // Positions on screen exist only once the widgets have been given their space, so the
    // container has to be shown.
    m_window = ShowInWindow(Container(), 400, 300);
    std::vector<GtkWidget*> put;
    // Five more than a group holds, so the first child and the last are in different groups.
    for (size_t i = 0; i < PlacedGroupSize + 5; ++i) {
        put.push_back(NewChild());
        PutPlaced(Container(), put.back(), 1, 2);
    }
    MovePlaced(put.front(), 30, 40);
    MovePlaced(put.back(), 70, 80);
    // A move takes effect at the next layout, which the main loop runs later, so the test waits
    // for it.
    ASSERT_TRUE(SpinUntil([&] {
        int x = -1, y = -1;
        gtk_widget_translate_coordinates(put.back(), Container(), 0, 0, &x, &y);
        return x == 70 && y == 80;
    }));
    int x = -1, y = -1;
    gtk_widget_translate_coordinates(put.front(), Container(), 0, 0, &x, &y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    // The first child of the second group, which was not moved: still at 1, 2 measured from the
    // container, so its group adds no offset.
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
    // Removing a child drops the reference its parent held, and this one keeps the widget alive
    // for the query below.
    const auto kept = GObjectPtr<GtkWidget>::ref(put[3]);
    RemovePlaced(put[3]);
    // The platform's own removal counts as well.
    gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(put[4])), put[4]);
    EXPECT_EQ(PlacedContainer(put[3]), nullptr);
    // The two removals left two places free in the one group, so two children fit and the third
    // opens a second group.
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
    MovePlacedToEnd(put.front());
    // The order put with the first child taken from the front and added at the end; the others
    // keep their places.
    std::vector<GtkWidget*> expected(put.begin() + 1, put.end());
    expected.push_back(put.front());
    EXPECT_EQ(Leaves(Container()), expected);
    EXPECT_TRUE(IsPlacedLast(put.front()));
    EXPECT_EQ(PlacedContainer(put.front()), Container());
    int x = -1, y = -1;
    // Reads the position from the parent's child properties, which are set without a layout, so no
    // window is needed. The first child was put at 0, 7.
    gtk_container_child_get(GTK_CONTAINER(gtk_widget_get_parent(put.front())), put.front(), "x", &x, "y", &y, nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 7);
}

// testing::Bool gives false and true, so each test runs once for either container.
INSTANTIATE_TEST_SUITE_P(FixedAndLayout, PlacedChildrenTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Layout" : "Fixed"; });

}
}
