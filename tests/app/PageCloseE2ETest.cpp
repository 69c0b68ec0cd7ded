// A page's window.close() in the real program, after the page was left for another one: the
// first main window closes as the user would close it, which ends the program; a further main
// window (NewWindow=Allow) closes alone.
#include "support/DisplayCloser.h"
#include "support/SkinFixtureFiles.h"
#include "support/GtkTestUtils.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/ScratchDir.h"
#include "support/XPointer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace fab::test {
namespace {

// A page that fills the view's corner with a button and a link that close the window.
std::string ClosingPage(const std::string& name)
{
    return "<html><body style='margin:0'>"
           "<button style='position:absolute;left:0;top:0;width:200px;height:100px' onclick='window.close()'>close</button>"
           "<a href='javascript:window.close()' style='position:absolute;left:0;top:120px;display:block;width:200px;"
           "height:100px'>close</a>"
           "<script>new Image().src = '/beacon/" + name + "-shown';</script></body></html>";
}

class PageCloseE2ETest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        m_display.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(m_display);
        m_dir.write("normal.bmp", SolidBmp(600, 400, 0x2060A0));
        // Each page goes on to the next one once it has loaded, so that WebKit's own rule (the
        // first page of a window, or a window opened by script) no longer lets the close through.
        auto goingOn = [](const std::string& next) {
            return "<html><body><script>addEventListener('load', function () { setTimeout(function () {"
                   " location.href = '" + next + "'; }, 0); });</script></body></html>";
        };
        m_server.AddPage("/first.html", goingOn("/last.html"));
        m_server.AddPage("/last.html", ClosingPage("main"));
        // The further window is a link's, which the user clicks.
        m_server.AddPage("/opener.html", "<html><body style='margin:0'><a href='/kid.html' target='_blank' "
                                         "style='position:absolute;left:0;top:0;display:block;width:200px;height:100px'>"
                                         "open</a><script>new Image().src = '/beacon/opener-shown';</script></body></html>");
        m_server.AddPage("/kid.html", goingOn("/kid-last.html"));
        m_server.AddPage("/kid-last.html", ClosingPage("kid"));
    }

    void WriteProject(const std::string& start)
    {
        const std::vector<std::string> lines{"[close]", "", "Object=MainDialog", "Width=600", "Height=400",
                                             "Position=Upper Left", "NormalState=Normal", "end", "Object=Web",
                                             "Startpage=" + start, "NewWindow=Allow", "end", "Object=State", "Name=Normal",
                                             "Object=MainDialog", "Bitmap=normal.bmp", "end", "Object=Web", "Left=0", "Top=0",
                                             "Width=600", "Height=300", "end", "endState"};
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        m_dir.write("Config.WYV", text);
    }

    std::unique_ptr<Display, DisplayCloser> m_display;
    LocalHttpServer m_server;
    ScratchDir m_dir;
};

// The point of each closing element inside its window.
const struct {
    const char* Why;
    int X;
    int Y;
} kClosers[]{{"a button", 50, 50}, {"a link", 50, 170}};

TEST_F(PageCloseE2ETest, TheFirstMainWindowClosesAndTheProgramEnds)
{
    WriteProject(m_server.Url("/first.html"));
    int run = 0;
    for (const auto& closer : kClosers) {
        SCOPED_TRACE(closer.Why);
        const int shown = m_server.RequestCount("/beacon/main-shown");
        ProgramRun program(InstallProgram(m_dir.path(), "closing" + std::to_string(run++)));
        ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount("/beacon/main-shown") > shown; }, 45000)) << program.Stderr();
        SpinFor(300);
        auto window = WaitForTopLevel(program.Pid(), "closing" + std::to_string(run - 1));
        ASSERT_TRUE(window) << program.Stderr();
        ClickAt(m_display.get(), window->Left + closer.X, window->Top + closer.Y);
        EXPECT_TRUE(program.WaitExit(20000)) << program.Stderr();
        EXPECT_EQ(program.ExitCode(), 0);
    }
}

TEST_F(PageCloseE2ETest, AFurtherMainWindowClosesAlone)
{
    WriteProject(m_server.Url("/opener.html"));
    ProgramRun program(InstallProgram(m_dir.path(), "further"));
    ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount("/beacon/opener-shown") > 0; }, 45000)) << program.Stderr();
    SpinFor(300);
    auto opener = WaitForTopLevel(program.Pid(), "further");
    ASSERT_TRUE(opener) << program.Stderr();
    ClickAt(m_display.get(), opener->Left + 50, opener->Top + 50);
    ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount("/beacon/kid-shown") > 0; }, 45000)) << program.Stderr();
    SpinFor(500);
    // The first main window stands in the upper left corner; the further one elsewhere.
    std::optional<XTopLevel> first;
    std::optional<XTopLevel> further;
    for (const auto& window : TopLevelsOf(program.Pid())) {
        if (!window.Viewable)
            continue;
        if (window.Left == 0 && window.Top == 0 && !first)
            first = window;
        else
            further = window;
    }
    ASSERT_TRUE(first && further) << program.Stderr();
    ClickAt(m_display.get(), further->Left + kClosers[0].X, further->Top + kClosers[0].Y);
    auto shown = [&](const XTopLevel& which) {
        for (const auto& window : TopLevelsOf(program.Pid()))
            if (window.Id == which.Id && window.Viewable)
                return true;
        return false;
    };
    EXPECT_TRUE(SpinUntil([&] { return !shown(*further); }, 20000));
    EXPECT_TRUE(program.Running()) << "the first main window stays";
    EXPECT_TRUE(shown(*first));
}

}
}
