// window.external in the real program: a real click on a button of a page from 127.0.0.1
// runs WX2Command, which switches the state, and the window takes the state's size.
#include "support/DisplayCloser.h"
#include "support/SkinFixtureFiles.h"
#include "support/ProgramRun.h"

#include "support/GtkTestUtils.h"
#include "support/LocalHttpServer.h"
#include "support/ScratchDir.h"
#include "support/XPointer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fab::test {
namespace {

class PageScriptE2ETest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        m_display.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(m_display);
        // The button covers the whole page, so a click anywhere on the web view hits it.
        m_server.AddPage("/page.html",
                         "<html><body style=\"margin:0\" onload=\"new Image().src='/ready'\">"
                         "<button style=\"width:100%;height:130px\" onclick=\"window.external.WX2Command("
                         "'Main Dialog, Set State, Big,260,180')\">Big</button></body></html>");
        m_server.AddPage("/ready", "", "image/png");
        m_dir.write("normal.bmp", SolidBmp(200, 150, 0x2060A0));
        m_dir.write("big.bmp", SolidBmp(260, 180, 0x2060A0));
        std::string text;
        for (const std::string& line : std::vector<std::string>{
                 "[e2e]", "", "Object=MainDialog", "Width=200", "Height=150", "Position=Upper Left",
                 "NormalState=Normal", "end", "Object=Web", "Startpage=" + m_server.Url("/page.html"), "Left=10",
                 "Top=10", "Width=180", "Height=130", "end", "Object=State", "Name=Normal", "Object=MainDialog",
                 "Bitmap=normal.bmp", "end", "endState", "Object=State", "Name=Big", "Object=MainDialog",
                 "Bitmap=big.bmp", "end", "endState"})
            text += line + "\r\n";
        m_dir.write("Config.WYV", text);
    }

    void ClickAt(int x, int y) { test::ClickAt(m_display.get(), x, y); }

    std::unique_ptr<Display, DisplayCloser> m_display;
    LocalHttpServer m_server;
    ScratchDir m_dir;
};

TEST_F(PageScriptE2ETest, AClickOnAPageButtonCallingWX2CommandSwitchesTheState)
{
    ProgramRun run(InstallProgram(m_dir.path(), "browser"));
    ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount("/ready") > 0; }, 15000)) << run.Stderr();
    const std::optional<XTopLevel> window = WaitForTopLevel(run.Pid(), "browser");
    ASSERT_TRUE(window) << run.Stderr();
    ASSERT_NE(window->Width, 260);
    SpinFor(300);
    ClickAt(window->Left + 100, window->Top + 75);
    std::optional<XTopLevel> now;
    EXPECT_TRUE(SpinUntil([&] {
        now = WaitForTopLevel(run.Pid(), "browser", 100);
        // The X server may count a frame around the window; the growth is the state's.
        return now && now->Width - window->Width == 60 && now->Height - window->Height == 30;
    })) << run.Stderr() << (now ? now->Width : -1) << "x" << (now ? now->Height : -1);
}

}
}
