// Released widgets go at once while the program runs, and stay in their hidden windows once
// it ends.
#include "platform/WidgetRelease.h"
#include "support/GtkTestUtils.h"
#include "support/ObjectWatch.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace fab::test {
namespace {

// The struct has no destructor. GTK itself holds a reference to a toplevel window, so the widgets
// outlive this object until a test releases or destroys the window.
struct TShownWindow {
    GtkWidget* Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* Layout = gtk_layout_new(nullptr, nullptr);
    GtkWidget* Entry = gtk_entry_new();

    TShownWindow()
    {
        gtk_layout_put(GTK_LAYOUT(Layout), Entry, 0, 0);
        gtk_container_add(GTK_CONTAINER(Window), Layout);
        gtk_widget_show_all(Window);
        HandlePendingEvents();
    }
};

class WidgetReleaseTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureGtk()); }
};

TEST_F(WidgetReleaseTest, WhileTheProgramRunsAReleasedWidgetLeavesItsParentAndIsFreed)
{
    TShownWindow shown;
    ObjectWatch watch;
    watch.Watch("entry", shown.Entry);
    ReleaseWidget(shown.Entry);
    // Checked without waiting: the entry must already be gone when ReleaseWidget returns, whereas
    // the window below is given time through WaitAllFreed.
    EXPECT_EQ(watch.Alive(), "");
    EXPECT_EQ(gtk_container_get_children(GTK_CONTAINER(shown.Layout)), nullptr);

    watch.Watch("window", shown.Window);
    ReleaseWidget(shown.Window);
    EXPECT_TRUE(watch.WaitAllFreed()) << watch.Alive();
}

TEST_F(WidgetReleaseTest, AtTheProgramsEndEveryWindowIsHiddenAndReleasedWidgetsStayInThem)
{
    TShownWindow first;
    TShownWindow second;
    {
        // The lifetime of `end` stands for the program's end. Both windows are hidden as soon as
        // it is constructed, though neither is passed to it.
        const TProgramEnd end;
        EXPECT_FALSE(gtk_widget_get_visible(first.Window));
        EXPECT_FALSE(gtk_widget_get_mapped(second.Window));
        ReleaseWidget(first.Entry);
        ReleaseWidget(first.Window);
        EXPECT_EQ(gtk_widget_get_parent(first.Entry), first.Layout);
        // Hidden yet still realized, so the release neither destroyed the window nor took away its
        // native resources.
        EXPECT_TRUE(gtk_widget_get_realized(first.Window));
    }
    // Once the end is over, what is released goes at once again.
    ObjectWatch watch;
    watch.Watch("window", second.Window);
    ReleaseWidget(second.Window);
    EXPECT_TRUE(watch.WaitAllFreed()) << watch.Alive();
    // The release during the end left this window alive, so the test destroys it itself, along
    // with the entry still inside.
    gtk_widget_destroy(first.Window);
}

}
}
