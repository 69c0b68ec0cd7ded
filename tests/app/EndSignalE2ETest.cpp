// SIGTERM while a command waits for a dialog, in the real program: the first signal ends the
// dialog and closes the window; when the command goes on to a second dialog, a further signal
// ends that one too, closes nothing twice, and the program then ends by it.
#include "support/DisplayCloser.h"
#include "support/GtkTestUtils.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/ScratchDir.h"
#include "support/SkinFixtureFiles.h"
#include "support/XPointer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fab::test {
namespace {

std::string JoinCrLf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

class EndSignalE2ETest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        m_display.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(m_display);
        m_server.AddPage("/start.html", "<html><head><title>start</title></head><body>page</body></html>");
        m_dir.write("Graphics/normal.bmp", SolidBmp(200, 150, 0x2060A0));
        m_dir.write("Graphics/button.bmp", SolidBmp(30, 20, 0xC03020));
        // The button runs a list that asks for the page's properties twice, one dialog after
        // the other.
        const std::vector<std::string> properties = { "Object=Action", "Target=Main Web", "Command=Properties", "Parameter=",
                                                      "end" };
        std::vector<std::string> lines { "[e2e]", "", "Object=MainDialog", "Width=200", "Height=150",
                                         "Position=Upper Left", "NormalState=Normal", "end", "Object=Web",
                                         "Startpage=" + m_server.Url("/start.html"), "Left=120", "Top=0", "Width=40",
                                         "Height=30", "end", "Object=Button", "Name=Ask", "Parent=Main Dialog",
                                         "Mask=Graphics\\button.bmp", "Object=Behaviour", "ActionList=Twice", "-" };
        lines.insert(lines.end(), properties.begin(), properties.end());
        lines.insert(lines.end(), properties.begin(), properties.end());
        lines.insert(lines.end(), { "end", "end", "Object=Action", "Target=Ask", "Command=Twice", "Parameter=", "end", "end",
                                    "Object=State", "Name=Normal", "Object=MainDialog", "Bitmap=Graphics\\normal.bmp",
                                    "end", "Object=Button", "Name=Ask", "Left=10", "Top=40", "end", "endState" });
        m_dir.write("Config.WYV", JoinCrLf(lines));
    }

    // The dialog of that title that is not one of those seen before.
    std::optional<XTopLevel> WaitForNewDialog(ProgramRun& run, const std::vector<unsigned long>& seen)
    {
        std::optional<XTopLevel> found;
        SpinUntil([&] {
            for (const auto& window : TopLevelsOf(run.Pid()))
                if (window.Title == "Properties" && std::find(seen.begin(), seen.end(), window.Id) == seen.end())
                    found = window;
            return found.has_value() || !run.Running();
        }, 10000);
        return found;
    }

    std::unique_ptr<Display, DisplayCloser> m_display;
    LocalHttpServer m_server;
    ScratchDir m_dir;
};

TEST_F(EndSignalE2ETest, AFurtherSignalEndsTheNextDialogAndClosesNothingTwice)
{
    ProgramRun run(InstallProgram(m_dir.path(), "browser"));
    const auto window = WaitForTopLevel(run.Pid(), "browser");
    ASSERT_TRUE(window) << run.Stderr();
    ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount("/start.html") > 0; })) << run.Stderr();
    SpinFor(300);
    ClickAt(m_display.get(), window->Left + 10 + 15, window->Top + 40 + 10);
    const auto first = WaitForNewDialog(run, {});
    ASSERT_TRUE(first) << run.Stderr();

    ::kill(run.Pid(), SIGTERM);
    const auto second = WaitForNewDialog(run, { first->Id });
    ASSERT_TRUE(second) << "the command goes on to its second dialog; " << run.Stderr();
    ::kill(run.Pid(), SIGTERM);
    EXPECT_TRUE(run.WaitExit(10000)) << "the second dialog ends too";
    EXPECT_EQ(run.ExitCode(), -1) << "the window closed once, and the further signal ends the program";
}

}
}
