// Back and Forward buttons in the real program follow what the main web view can do, read back
// from the screen as the pictures a user sees: a state enables the buttons it names, and the
// next committed navigation puts them right again.
#include "support/DisplayCloser.h"
#include "support/SkinFixtureFiles.h"
#include "support/GtkTestUtils.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/ScratchDir.h"
#include "support/XPointer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>
#include <vector>

namespace fab::test {
namespace {

// Runs the installed browser on a small generated skin and reads its buttons back as single screen
// pixels. SetUp writes flat-coloured pictures and a Config.WYV into a scratch directory, the test
// starts the program there, and clicks go to fixed offsets from the window's corner. A local
// server supplies the pages, and its request counts tell when a click has led to a navigation. The
// window's position has to be in m_window before a click or pixel read, because both add their
// offsets to it.
constexpr uint32_t Skin = 0x2060A0;
// Each picture is one flat colour, so a single pixel tells them apart; the values must stay
// distinct because they are compared exactly.
constexpr uint32_t Enabled = 0x20A040;
constexpr uint32_t Disabled = 0x808080;
constexpr uint32_t Plain = 0xC03020;

class CommandStateE2ETest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        m_display.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(m_display);
        for (const char* page : {"/a.html", "/b.html", "/c.html"})
            m_server.AddPage(page, "<html><body>page</body></html>");
        m_dir.write("Graphics/skin.bmp", SolidBmp(300, 150, Skin));
        m_dir.write("Graphics/enabled.bmp", SolidBmp(30, 20, Enabled));
        m_dir.write("Graphics/disabled.bmp", SolidBmp(30, 20, Disabled));
        m_dir.write("Graphics/plain.bmp", SolidBmp(30, 20, Plain));
        std::vector<std::string> lines{"[e2e]", "", "Object=MainDialog", "Width=300", "Height=150",
                                       "Position=Upper Left", "NormalState=Normal", "end", "Object=Web",
                                       "Startpage=" + m_server.Url("/a.html"), "Left=150", "Top=0", "Width=140",
                                       "Height=140", "end"};
        // Appends a button definition with its action nested inside, hence two closing lines: the
        // first end closes the Action, the second the Button.
        auto button = [&](const std::string& name, const std::string& picture, const std::string& target,
                          const std::string& command, const std::string& parameter) {
            lines.insert(lines.end(), {"Object=Button", "Name=" + name, "Parent=Main Dialog",
                                       "Mask=Graphics\\" + picture, "Disabled=Graphics\\disabled.bmp", "Object=Action",
                                       "Target=" + target, "Command=" + command, "Parameter=" + parameter, "end", "end"});
        };
        button("Back", "enabled.bmp", "Main Web", "Back", "");
        button("Forward", "enabled.bmp", "Main Web", "Forward", "");
        button("GoB", "plain.bmp", "Main Web", "Navigate Silent", m_server.Url("/b.html"));
        button("GoC", "plain.bmp", "Main Web", "Navigate Silent", m_server.Url("/c.html"));
        button("Other", "plain.bmp", "Main Dialog", "Set State", "Other");
        lines.insert(lines.end(), {"Object=State", "Name=Normal", "Object=MainDialog", "Bitmap=Graphics\\skin.bmp",
                                   "end"});
        // The test repeats these left edges as plain numbers in ButtonPixel and Click, so a moved
        // button has to be changed there too.
        const std::vector<std::pair<std::string, int>> places{{"Back", 10}, {"Forward", 50}, {"GoB", 90},
                                                              {"GoC", 130}, {"Other", 170}};
        for (const auto& [name, left] : places)
            lines.insert(lines.end(), {"Object=Button", "Name=" + name, "Left=" + std::to_string(left), "Top=10",
                                       "end"});
        // Names Back and Forward with no settings of their own, so whatever this state does to
        // them comes from the naming alone.
        lines.insert(lines.end(), {"endState", "Object=State", "Name=Other", "Object=Button", "Name=Back", "end",
                                   "Object=Button", "Name=Forward", "end", "endState"});
        std::string text;
        for (const auto& line : lines)
            text += line + "\r\n";
        m_dir.write("Config.WYV", text);
    }

    // The colour the screen shows in the middle of the button at that left edge.
    uint32_t ButtonPixel(int left)
    {
        // Reads the root window, so it sees what is really on the screen at that point. With 30 by
        // 20 pictures at Top=10, the middle is 15 right and 10 + 10 = 20 down; the button at 50 is
        // read at x 65 within the window.
        Display* display = m_display.get();
        XImage* image = XGetImage(display, DefaultRootWindow(display), m_window.Left + left + 15, m_window.Top + 20, 1,
                                  1, AllPlanes, ZPixmap);
        // A failed read gives a value above 24 bits, which no masked pixel can equal, so it never
        // counts as a match.
        if (!image)
            return 0xFFFFFFFFu;
        const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // Waits until Back and Forward show the expected pictures; false when they never do.
    bool ButtonsShow(uint32_t back, uint32_t forward)
    {
        return SpinUntil([&] { return ButtonPixel(10) == back && ButtonPixel(50) == forward; }, 5000);
    }

    std::string Shown()
    {
        auto name = [](uint32_t pixel) {
            return pixel == Enabled ? std::string("enabled") : pixel == Disabled ? std::string("disabled") : "other";
        };
        return "back " + name(ButtonPixel(10)) + ", forward " + name(ButtonPixel(50));
    }

    void Click(int left) { ClickAt(m_display.get(), m_window.Left + left + 15, m_window.Top + 20); }

    // Any earlier request for the path satisfies this at once, so it proves a navigation only for
    // a page not yet visited; the test goes to each page once.
    bool WaitForRequest(const std::string& path)
    {
        return SpinUntil([&] { return m_server.RequestCount(path) > 0; }, 10000);
    }

    std::unique_ptr<Display, DisplayCloser> m_display;
    LocalHttpServer m_server;
    ScratchDir m_dir;
    XTopLevel m_window;
};

TEST_F(CommandStateE2ETest, AfterAStateTheNextNavigationShowsWhatTheViewCanDo)
{
    ProgramRun run(InstallProgram(m_dir.path(), "browser"));
    ASSERT_TRUE(WaitForRequest("/a.html")) << run.Stderr();
    auto window = WaitForTopLevel(run.Pid(), "browser");
    ASSERT_TRUE(window) << run.Stderr();
    m_window = *window;
    ASSERT_TRUE(ButtonsShow(Disabled, Disabled)) << Shown();

    Click(90);
    ASSERT_TRUE(WaitForRequest("/b.html")) << run.Stderr();
    ASSERT_TRUE(ButtonsShow(Enabled, Disabled)) << Shown();

    Click(170);
    ASSERT_TRUE(ButtonsShow(Enabled, Enabled)) << "the state enables the buttons it names; " << Shown();

    Click(130);
    ASSERT_TRUE(WaitForRequest("/c.html")) << run.Stderr();
    // Forward was seen enabled just before, so this cannot pass on a leftover picture: it has to
    // change back to disabled after the click.
    EXPECT_TRUE(ButtonsShow(Enabled, Disabled)) << "nothing to go forward to; " << Shown();
}

}
}
