// What a window holds is freed with it: the GObjects of the main window,
// a panel, a secondary web view and a window that a page opened and closed.
#include "MainWindowFixture.h"

#include "engine/Action.h"
#include "engine/Panel.h"
#include "engine/ToolWeb.h"
#include "support/ObjectWatch.h"

#include <gtest/gtest.h>

#include <set>

namespace fab::test {
namespace {

class ObjectLifetimeTest : public MainWindowFixture {
protected:
    // The base SetUp must run first, because it sets BaseDir and prepares GTK before Make builds
    // the window. The side page has to be on the server before then too, as the secondary view
    // loads it as its start page.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_server.AddPage("/side.html", "<html><head><title>Side</title></head><body>side</body></html>");
        m_server.AddPage("/popup.html", "<html><head><title>Popup</title></head><body>popup</body></html>");
        Make({"Object=MainDialog", "Width=300", "Height=200", "end", "Object=Web",
              "Startpage=" + m_server.Url("/start.html"), "end", "Object=Panel", "Name=Tools", "Visible=1", "end",
              "Object=Toolweb", "Name=Side", "Parent=Tools", "Startpage=" + m_server.Url("/side.html"), "end"});
        ShowAndWaitFor("/start.html");
    }

    // Hidden top-level windows are left out. The list is a container the caller frees; the windows
    // in it are borrowed.
    static std::set<GtkWidget*> ShownTopLevels()
    {
        std::set<GtkWidget*> shown;
        GList* list = gtk_window_list_toplevels();
        for (GList* l = list; l; l = l->next)
            if (gtk_widget_get_visible(GTK_WIDGET(l->data)))
                shown.insert(GTK_WIDGET(l->data));
        g_list_free(list);
        return shown;
    }
};

TEST_F(ObjectLifetimeTest, AWindowThatAPageOpenedIsFreedOnceThePageClosesIt)
{
    // The popup is recognised as the shown window that is missing from this snapshot, so it must
    // be taken before the script runs.
    const std::set<GtkWidget*> before = ShownTopLevels();
    // The page keeps the handle in window.opened so that the later script can close the same
    // window.
    RunOnMainWeb("Exec JavaScript", "window.opened = window.open('" + m_server.Url("/popup.html") + "')");
    GtkWidget* popup = nullptr;
    ASSERT_TRUE(SpinUntil([&] {
        for (GtkWidget* window : ShownTopLevels())
            if (!before.contains(window))
                popup = window;
        return popup && m_server.RequestCount("/popup.html") == 1;
    }, 10000));
    ObjectWatch objects;
    objects.Watch("the window", popup);
    // The web view is the popup window's direct child, and it is watched separately because a
    // leaked reference could keep it alive after its window is gone.
    objects.Watch("its web view", gtk_bin_get_child(GTK_BIN(popup)));
    RunOnMainWeb("Exec JavaScript", "window.opened.close()");
    EXPECT_TRUE(objects.WaitAllFreed()) << "still alive: " << objects.Alive();
}

TEST_F(ObjectLifetimeTest, TheMainWindowItsPanelAndItsSecondaryViewAreFreedWhenItCloses)
{
    auto& panel = dynamic_cast<TXPanel&>(*m_main->FindObject("Tools"));
    auto& side = dynamic_cast<TXToolWeb&>(*m_main->FindObject("Side"));
    // The secondary view loads on its own, and waiting for the first page of the main view does
    // not cover it.
    ASSERT_TRUE(SpinUntil([&] { return side.Browser->LocationURL() == m_server.Url("/side.html") && !side.Browser->Busy(); }, 10000));
    ObjectWatch objects;
    // The watches are set while everything is alive. The panel and side references must not be
    // used once m_main is reset.
    objects.Watch("the main window", m_main->Window());
    objects.Watch("its web view", m_main->Web().Widget());
    objects.Watch("the panel's window", panel.SkinWindow()->Window());
    objects.Watch("the secondary web view", side.Browser->Widget());
    m_main->Close();
    EXPECT_EQ(m_terminations, 1);
    // Closing reports one termination but leaves the window object with the fixture; the freeing
    // is checked after its owner lets go.
    m_main.reset();
    EXPECT_TRUE(objects.WaitAllFreed()) << "still alive: " << objects.Alive();
}

}
}
