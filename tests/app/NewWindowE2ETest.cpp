// Windows a page opens in the real program with NewWindow=Allow: the further main window
// takes the state and the size the page asked for, and nothing WebKit adds on its own.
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

// Opens a second window from a page in four ways and checks each one's size and skin against a
// table. SetUp serves an opener page of stacked blocks and writes a configuration with two states
// whose skins differ in colour, so one pixel tells which state a window took. Each case starts its
// own program, clicks the block of the same index, waits for the popup's request and then for
// another visible window. The table's order must therefore match the order of the blocks.
constexpr uint32_t NormalSkin = 0x2060A0;
constexpr uint32_t PoppedSkin = 0x40A060;

class NewWindowE2ETest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        m_display.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(m_display);
        // Four blocks of 40 pixels, one for each way of opening a window.
        std::string opener = "<html><body style='margin:0'>";
        // Fixed height and no margin put block i at 40 * i from the page's top, which the click in
        // the test relies on.
        const char* style = " style='display:block;height:40px;margin:0'";
        opener += std::string("<a href='/pop.html' target='_blank'") + style + ">blank</a>";
        for (const char* open : {"window.open(\"/pop.html\", \"w3\")", "window.open(\"/pop.html\", \"w2\", \"toolbar=no\")",
                                 "window.open(\"/pop.html\", \"w4\", \"width=300,height=200\")"})
            opener += std::string("<div onclick='") + open + "'" + style + ">open</div>";
        m_server.AddPage("/opener.html", opener + "</body></html>");
        m_server.AddPage("/pop.html", "<html><body>pop</body></html>");
        m_dir.write("Graphics/normal.bmp", SolidBmp(720, 540, NormalSkin));
        m_dir.write("Graphics/popped.bmp", SolidBmp(720, 540, PoppedSkin));
        std::vector<std::string> lines{"[e2e]", "", "Object=MainDialog", "Width=720", "Height=540",
                                       "Position=Upper Left", "NormalState=Normal", "PoppedState=Popped", "end",
                                       "Object=Web", "Startpage=" + m_server.Url("/opener.html"), "NewWindow=Allow",
                                       "end"};
        for (const char* state : {"Normal", "Popped"}) {
            const std::string bitmap = std::string("Bitmap=Graphics\\") + (state == std::string("Normal") ? "normal.bmp" : "popped.bmp");
            // Both states give the web panel the same 514 by 380 in a 720 by 540 window, leaving
            // 206 by 160 around it; the expected sizes in the test depend on that.
            lines.insert(lines.end(), {"Object=State", std::string("Name=") + state, "Object=MainDialog", bitmap, "ILeft=10",
                                       "ITop=10", "IRight=710", "IBottom=530", "end",
                                       "Object=Web", "Left=100", "Top=100", "Width=514", "Height=380", "end",
                                       "endState"});
        }
        std::string text;
        for (const auto& line : lines)
            text += line + "\r\n";
        m_dir.write("Config.WYV", text);
    }

    uint32_t PixelOf(const XTopLevel& window, int x, int y)
    {
        Display* display = m_display.get();
        XImage* image = XGetImage(display, window.Id, x, y, 1, 1, AllPlanes, ZPixmap);
        // Out of reach of a masked pixel, so a failed read cannot pass for a skin colour.
        if (!image)
            return 0xFFFFFFFFu;
        const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    std::unique_ptr<Display, DisplayCloser> m_display;
    LocalHttpServer m_server;
    ScratchDir m_dir;
};

TEST_F(NewWindowE2ETest, TheFurtherWindowTakesOnlyTheStateAndSizeThePageAskedFor)
{
    // The further window's size and its state.
    struct Case {
        std::string What;
        int Width;
        int Height;
        uint32_t Skin;
    };
    // The page's size is the web panel's: 720 - 514 + 300 and 540 - 380 + 200.
    const std::vector<Case> cases{
        {"a link with target _blank", 720, 540, NormalSkin},
        {"window.open without features", 720, 540, NormalSkin},
        {"toolbar=no", 720, 540, PoppedSkin},
        {"width=300,height=200", 506, 360, PoppedSkin},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.What);
        // The server outlives each run and keeps counting, so the popup's request is recognised by
        // a rise over this number.
        const int popsBefore = m_server.RequestCount("/pop.html");
        ProgramRun run(InstallProgram(m_dir.path(), "browser"));
        ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount("/opener.html") > static_cast<int>(i); }));
        SpinFor(500);
        auto first = WaitForTopLevel(run.Pid(), "browser");
        ASSERT_TRUE(first) << run.Stderr();
        // The panel starts at 100, 100 and 20 more reaches into the block: for i = 3 the click
        // lands 100 + 20 + 120 = 240 below the window's top.
        ClickAt(m_display.get(), first->Left + 100 + 20, first->Top + 100 + 20 + 40 * static_cast<int>(i));
        ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount("/pop.html") > popsBefore; })) << run.Stderr();
        std::optional<XTopLevel> further;
        auto findFurther = [&] {
            for (const auto& window : TopLevelsOf(run.Pid()))
                if (window.Id != first->Id && window.Viewable)
                    further = window;
            return further.has_value();
        };
        ASSERT_TRUE(SpinUntil(findFurther));
        SpinFor(700);
        // The first sighting may hold a size from before the window settled, so it is dropped and
        // looked up afresh; a window that has gone by now fails the test.
        further.reset();
        ASSERT_TRUE(findFurther());
        EXPECT_EQ(first->Width, 720);
        EXPECT_EQ(further->Width, c.Width);
        EXPECT_EQ(further->Height, c.Height);
        // The point 5, 5 lies outside the web panel, where the skin shows.
        EXPECT_EQ(PixelOf(*further, 5, 5), c.Skin) << "the state shown by its skin";
        // The next case starts a program at the same screen position, so this one must be gone
        // first.
        run.Terminate();
        ASSERT_TRUE(run.WaitExit());
    }
}

}
}
