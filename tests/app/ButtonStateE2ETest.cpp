// Buttons and states in the real program, as a user meets them: the normal state skins and
// shapes the window, real pointer clicks on skin buttons run their actions, a state switch
// re-shapes and re-sizes the window, and the stacking order decides which button is on top.
#include "support/DisplayCloser.h"
#include "support/SkinFixtureFiles.h"
#include "support/GtkTestUtils.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/ScratchDir.h"
#include "support/XPixel.h"
#include "support/XPointer.h"
#include "support/XShape.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fab::test {
namespace {

// The same value as InvisibleColor in the project, so the pixels painted with it are the ones cut
// out of the window's shape.
constexpr uint32_t Magenta = 0xFF00FF;
// Skin and Red differ so that a single screen pixel tells bare skin from a drawn button.
constexpr uint32_t Skin = 0x2060A0;
constexpr uint32_t Red = 0xC03020;
// The pictures of the three overlapping buttons.
constexpr uint32_t ZColours[] = {0x30A040, 0xE0C020, 0x8020C0};

// Each test gets a fresh fixture, so the request counts and count.txt start from nothing. SetUp
// writes the project into m_dir; a test then installs the program there, runs it and watches it
// from outside, through the X display and the requests that reach m_server.
class ButtonStateE2ETest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        m_display.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(m_display);
        // One page for each navigating button, so the path requested tells which button took the
        // click.
        for (const char* page : {"/start.html", "/clicked.html", "/z1.html", "/z2.html", "/z3.html"})
            m_server.AddPage(page, "<html><body>page</body></html>");
        WriteProject();
    }

    void WriteProject()
    {
        // The normal skin is cut off right of x = 180, the big one below y = 160.
        m_dir.write("Graphics/normal.bmp", SkinBmp(200, 150, [](int x, int) { return x >= 180 ? Magenta : Skin; }));
        // The point (190, 10) is cut from the normal skin but not from this one, which is how the
        // tests tell the two shapes apart.
        m_dir.write("Graphics/big.bmp", SkinBmp(260, 180, [](int, int y) { return y >= 160 ? Magenta : Skin; }));
        // Every button picture is 30 by 20, so a button's centre is its Left + 15 and Top + 10.
        m_dir.write("Graphics/button.bmp", SolidBmp(30, 20, Red));
        for (int i = 0; i < 3; ++i)
            m_dir.write("Graphics/z" + std::to_string(i + 1) + ".bmp", SolidBmp(30, 20, ZColours[i]));
        std::vector<std::string> lines{"[e2e]", "", "Object=MainDialog", "Width=200", "Height=150",
                                       "Position=Upper Left", "NormalState=Normal", "InvisibleColor=$FF00FF", "end",
                                       "Object=Web", "Startpage=" + m_server.Url("/start.html"), "Left=120", "Top=0",
                                       "Width=40", "Height=30", "end"};
        // Adds a button with one action nested in it: the first "end" closes the action, the
        // second the button. Its place is not given here but in the Normal state below.
        auto button = [&](const std::string& name, const std::string& target, const std::string& command,
                          const std::string& parameter, const std::string& picture = "button") {
            lines.insert(lines.end(), {"Object=Button", "Name=" + name, "Parent=Main Dialog",
                                       "Mask=Graphics\\" + picture + ".bmp", "Object=Action", "Target=" + target,
                                       "Command=" + command, "Parameter=" + parameter, "end", "end"});
        };
        button("Go", "Main Web", "Navigate Silent", m_server.Url("/clicked.html"));
        // Each of the three has its own picture and its own page, so both the pixel drawn and the
        // page requested name the button.
        for (const char* z : {"z1", "z2", "z3"})
            button(z, "Main Web", "Navigate Silent", m_server.Url(std::string("/") + z + ".html"), z);
        // The size in the parameter equals that of big.bmp, 260 by 180.
        button("Big", "Main Dialog", "Set State", "Big,260,180");
        // Each run of the script adds a line to count.txt beside it.
        m_dir.write("count.sh", "#!/bin/sh\necho run >> \"$(dirname \"$0\")/count.txt\"\n");
        // The new file has to be made executable before the program can run it as a command.
        std::filesystem::permissions(m_dir.path() / "count.sh", std::filesystem::perms::owner_all);
        button("Count", "Main Dialog", "Exec Program", (m_dir.path() / "count.sh").string());
        // The button centres that the tests click follow from these places: Go (25, 50), z1 to z3
        // (25, 100), Big (75, 50) and Count (125, 100). The web view covers x 120 to 159 and y 0
        // to 29, clear of them all. Moving a button here means changing the clicks too.
        lines.insert(lines.end(), {"Object=State", "Name=Normal", "Object=MainDialog", "Bitmap=Graphics\\normal.bmp",
                                   "ILeft=10", "ITop=10", "IRight=170", "IBottom=140", "end", "Object=Button", "Name=Go", "Left=10", "Top=40", "end", "Object=Button",
                                   "Name=z1", "Left=10", "Top=90", "ZOrder=5", "end", "Object=Button", "Name=z2",
                                   "Left=10", "Top=90", "ZOrder=5", "end", "Object=Button", "Name=z3", "Left=10",
                                   "Top=90", "ZOrder=3", "end", "Object=Button", "Name=Big", "Left=60", "Top=40", "end", "Object=Button", "Name=Count", "Left=110", "Top=90", "end",
                                   "endState", "Object=State", "Name=Big", "Object=MainDialog",
                                   "Bitmap=Graphics\\big.bmp", "ILeft=10", "ITop=10", "IRight=250", "IBottom=150",
                                   "end", "endState"});
        m_dir.write("Config.WYV", JoinCrLf(lines));
    }

    static std::string JoinCrLf(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& line : lines)
            text += line + "\r\n";
        return text;
    }

    std::vector<TShapeRect> Shape(unsigned long window) { return ShapeRectangles(m_display.get(), window); }

    static bool Covers(const std::vector<TShapeRect>& shape, int x, int y) { return ShapeCovers(shape, x, y); }

    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // namespace's function.
    void ClickAt(int x, int y) { test::ClickAt(m_display.get(), x, y); }

    // Counts add up over the whole test, so this notices only the first request for a path.
    bool WaitForRequest(const std::string& path, int timeoutMs = 10000)
    {
        return SpinUntil([&] { return m_server.RequestCount(path) > 0; }, timeoutMs);
    }

    // Starts the program and waits for its window with the normal state's shape.
    XTopLevel Start(ProgramRun& run)
    {
        // The waits run from the first sign of life to the last: the start page requested, the
        // window present, its shape cut, its pictures on the screen. A click sent earlier could
        // miss the button.
        EXPECT_TRUE(WaitForRequest("/start.html")) << run.Stderr();
        auto window = WaitForTopLevel(run.Pid(), "browser");
        EXPECT_TRUE(window) << run.Stderr();
        // A window not yet shaped covers its whole rectangle, so (190, 10) drops out only once the
        // magenta columns from 180 on are cut.
        EXPECT_TRUE(SpinUntil([&] { return !Covers(Shape(window->Id), 190, 10); })) << "the normal state's shape";
        // The skin and the first button drawn: the window takes clicks as it shows them.
        const auto shown = [&](int x, int y) { return ScreenPixel(m_display.get(), window->Left + x, window->Top + y); };
        // (5, 5) is bare skin and (25, 50) the centre of Go.
        EXPECT_TRUE(SpinUntil([&] { return shown(5, 5) == Skin && shown(10 + 15, 40 + 10) == Red; }, 5000))
            << std::hex << shown(5, 5) << " " << shown(10 + 15, 40 + 10);
        return *window;
    }

    std::unique_ptr<Display, DisplayCloser> m_display;
    LocalHttpServer m_server;
    ScratchDir m_dir;
};

TEST_F(ButtonStateE2ETest, TheNormalStateShapesTheWindowByTheSkinsTransparentColour)
{
    ProgramRun run(InstallProgram(m_dir.path(), "browser"));
    const XTopLevel window = Start(run);
    const auto shape = Shape(window.Id);
    EXPECT_TRUE(Covers(shape, 10, 10));
    // x = 179 is the last column kept and 180 the first one cut, so an error of one pixel shows.
    EXPECT_TRUE(Covers(shape, 179, 149));
    EXPECT_FALSE(Covers(shape, 180, 0)) << "the magenta columns are cut away";
    EXPECT_FALSE(Covers(shape, 199, 149));
    // The cut changes the shape only: the window keeps the full 200 by 150 of the picture.
    EXPECT_EQ(window.Width, 200);
    EXPECT_EQ(window.Height, 150);
}

TEST_F(ButtonStateE2ETest, AClickOnASkinButtonRunsItsAction)
{
    ProgramRun run(InstallProgram(m_dir.path(), "browser"));
    const XTopLevel window = Start(run);
    ClickAt(window.Left + 10 + 15, window.Top + 40 + 10);
    EXPECT_TRUE(WaitForRequest("/clicked.html")) << run.Stderr();
}

TEST_F(ButtonStateE2ETest, ADoubleClickOnASkinButtonRunsItsActionOnce)
{
    ProgramRun run(InstallProgram(m_dir.path(), "browser"));
    const XTopLevel window = Start(run);
    // Counts the lines of count.txt, one for each run of the script; before the first run there is
    // no file and the count is 0.
    auto runs = [&] {
        std::ifstream in(m_dir.path() / "count.txt");
        int lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        return lines;
    };
    // Clicks further apart than the desktop's double-click time, which these waits are.
    const auto afterDoubleClickTime = [] { SpinFor(500); };
    ClickAt(window.Left + 110 + 15, window.Top + 90 + 10);
    // The later counts build on this one, so the test stops here if the single click did not run
    // the script once.
    ASSERT_TRUE(SpinUntil([&] { return runs() == 1; })) << run.Stderr();
    afterDoubleClickTime();
    DoubleClickAt(m_display.get(), window.Left + 110 + 15, window.Top + 90 + 10);
    EXPECT_TRUE(SpinUntil([&] { return runs() == 2; })) << run.Stderr();
    // A second run of the double click would come before the run of the click after it.
    afterDoubleClickTime();
    ClickAt(window.Left + 110 + 15, window.Top + 90 + 10);
    // Waiting for 3 or more ends at once on an extra run too, and the exact check below then
    // reports it. The expected sum is 1 for the first click, 1 for the double click and 1 for the
    // last; a double click counted twice would make 4.
    EXPECT_TRUE(SpinUntil([&] { return runs() >= 3; })) << run.Stderr();
    EXPECT_EQ(runs(), 3) << "as the desktop's own buttons count a double click";
}

TEST_F(ButtonStateE2ETest, OfOverlappingButtonsTheHighestZOrderAddedLastIsOnTop)
{
    ProgramRun run(InstallProgram(m_dir.path(), "browser"));
    const XTopLevel window = Start(run);
    // z1 and z2 have 5, z3, made last and so on top without the stacking order, has 3. The
    // one that takes the click is the one that is drawn there.
    const auto drawn = [&] { return ScreenPixel(m_display.get(), window.Left + 10 + 15, window.Top + 90 + 10); };
    // Index 1 is z2, as the picture files are numbered from 1. Waiting for its colour makes sure
    // the stacking is settled before the click.
    EXPECT_TRUE(SpinUntil([&] { return drawn() == ZColours[1]; }, 3000)) << std::hex << drawn();
    ClickAt(window.Left + 10 + 15, window.Top + 90 + 10);
    EXPECT_TRUE(WaitForRequest("/z2.html")) << run.Stderr();
    // The program is ended before the zero counts are read, so no late request can come in after
    // them.
    run.Terminate();
    ASSERT_TRUE(run.WaitExit());
    EXPECT_EQ(m_server.RequestCount("/z1.html"), 0);
    EXPECT_EQ(m_server.RequestCount("/z3.html"), 0);
}

TEST_F(ButtonStateE2ETest, AStateSwitchChangesTheShapeAndTheSizeOfTheWindow)
{
    ProgramRun run(InstallProgram(m_dir.path(), "browser"));
    const XTopLevel window = Start(run);
    // The centre of the button Big, whose action switches the state.
    ClickAt(window.Left + 60 + 15, window.Top + 40 + 10);
    std::optional<XTopLevel> now;
    ASSERT_TRUE(SpinUntil([&] {
        // The short timeout lets the outer wait look up the window again and again until its size
        // is the new one; the last size seen goes into the failure message.
        now = WaitForTopLevel(run.Pid(), "browser", 100);
        return now && now->Width == 260 && now->Height == 180;
    })) << run.Stderr() << (now ? now->Width : -1) << "x" << (now ? now->Height : -1);
    // The shape may follow the size, so it gets a wait of its own. It is asked of the window id
    // taken before the switch, so the window must have stayed the same one.
    ASSERT_TRUE(SpinUntil([&] { return Covers(Shape(window.Id), 190, 10); })) << "the big skin has no cut column";
    const auto shape = Shape(window.Id);
    // Row 159 is the last one kept and row 160 the first one cut.
    EXPECT_TRUE(Covers(shape, 259, 159));
    EXPECT_FALSE(Covers(shape, 10, 160)) << "its bottom rows are cut away";
    EXPECT_FALSE(Covers(shape, 259, 179));
}

TEST_F(ButtonStateE2ETest, AButtonWithAPictureAndNoParentEndsTheStartWithExitCodeOne)
{
    // Replaces the project from SetUp with a lone button that has a Mask but no Parent. Start is
    // not used, since it would wait for a page and a window that this project does not define.
    m_dir.write("Config.WYV", JoinCrLf({"[e2e]", "", "Object=Button", "Name=Lost", "Mask=Graphics\\button.bmp", "end"}));
    ProgramRun run(InstallProgram(m_dir.path(), "browser"));
    ASSERT_TRUE(run.WaitExit());
    EXPECT_EQ(run.ExitCode(), 1);
    // The message names the component, not the project's "Lost": the running counter gives the
    // first button of a process the name Wyvrax1.
    EXPECT_NE(run.Stderr().find("Element 'Wyvrax1' hat kein übergeordnetes Fenster"), std::string::npos)
        << run.Stderr();
}

}
}
