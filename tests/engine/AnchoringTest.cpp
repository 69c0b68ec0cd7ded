// The anchoring of many controls to one container: every control follows the container's new
// size once its layout pass is over, and a control that leaves, or is taken away by another's
// move, is never moved again.
#include "support/GtkTestUtils.h"
#include "engine/Anchors.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

namespace fab {
namespace {

// A control kept right-anchored to the container, with its bounds held here.
struct TAnchoredControl {
    TAnchoring Anchoring;
    TBounds Bounds;
    int Moves = 0;
    std::function<void()> OnMove;

    explicit TAnchoredControl(int left)
        : Bounds{left, 10, 20, 10}
    {
        Anchoring.Anchors = AnchorsFromAlignment("right,top");
        Anchoring.GetBounds = [this] { return Bounds; };
        Anchoring.SetBounds = [this](const TBounds& b) {
            Bounds = b;
            ++Moves;
            if (OnMove)
                OnMove();
        };
    }
};

class AnchoringTest : public testing::Test {
protected:
    AnchoringTest()
    {
        EXPECT_TRUE(test::EnsureGtk());
        m_parent = gtk_fixed_new();
        g_object_ref_sink(m_parent);
        gtk_widget_show(m_parent);
    }
    ~AnchoringTest() override
    {
        m_controls.clear();
        gtk_widget_destroy(m_parent);
        g_object_unref(m_parent);
    }

    TAnchoredControl& Add(int left)
    {
        m_controls.push_back(std::make_unique<TAnchoredControl>(left));
        TAnchoredControl& control = *m_controls.back();
        control.Anchoring.Watch(m_parent);
        control.Anchoring.Placed(std::pair{200, 100});
        return control;
    }

    void Allocate(int width, int height)
    {
        gtk_widget_get_preferred_size(m_parent, nullptr, nullptr);
        GtkAllocation allocation{0, 0, width, height};
        gtk_widget_size_allocate(m_parent, &allocation);
    }

    GtkWidget* m_parent = nullptr;
    std::vector<std::unique_ptr<TAnchoredControl>> m_controls;
};

TEST_F(AnchoringTest, EveryControlFollowsTheNewSizeOnceThePassIsOver)
{
    for (int left : {10, 40, 70})
        Add(left);
    Allocate(300, 100);
    for (const auto& control : m_controls)
        EXPECT_EQ(control->Moves, 0) << "nothing moves inside the allocation";
    test::HandlePendingEvents();
    EXPECT_EQ(m_controls[0]->Bounds.Left, 110);
    EXPECT_EQ(m_controls[1]->Bounds.Left, 140);
    EXPECT_EQ(m_controls[2]->Bounds.Left, 170);
    for (const auto& control : m_controls)
        EXPECT_EQ(control->Moves, 1);
}

TEST_F(AnchoringTest, AControlThatLeavesBeforeOrDuringTheWalkIsNotMoved)
{
    TAnchoredControl& first = Add(10);
    TAnchoredControl& leaving = Add(40);
    TAnchoredControl& third = Add(70);
    Add(100);
    Allocate(300, 100);
    leaving.Anchoring.Watch(nullptr);
    // The third one's move destroys the fourth, which the walk has not reached yet.
    third.OnMove = [&] { m_controls.pop_back(); };
    test::HandlePendingEvents();
    EXPECT_EQ(first.Bounds.Left, 110);
    EXPECT_EQ(leaving.Moves, 0);
    EXPECT_EQ(third.Bounds.Left, 170);
    ASSERT_EQ(m_controls.size(), 3u);

    // The next pass serves those that stayed, and a control that joined in the meantime.
    third.OnMove = nullptr;
    TAnchoredControl& joined = Add(20);
    Allocate(400, 100);
    test::HandlePendingEvents();
    EXPECT_EQ(first.Bounds.Left, 210);
    EXPECT_EQ(third.Bounds.Left, 270);
    EXPECT_EQ(joined.Bounds.Left, 220);
    EXPECT_EQ(leaving.Moves, 0);
}

}
}
