// Downloads in the real program, tried as a user tries them: a link served as an attachment
// asks where to save it, proposing the server's name in the download folder, shows the
// transfer, and leaves no file behind when the user cancels or the transfer fails; an existing
// file is replaced only when the user agrees, and one that appears meanwhile never.
#include "support/DisplayCloser.h"
#include "support/GtkTestUtils.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/ScratchDir.h"
#include "support/XPointer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fab::test {
namespace {

namespace fs = std::filesystem;

class DownloadE2ETest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        m_display.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(m_display);
        // Fixed blocks of 40 pixels without margins let ClickLink work out a link's position from
        // its row number.
        const char* block = " style='display:block;width:200px;height:40px;margin:0'";
        m_server.AddPage("/start.html", std::string("<html><body style='margin:0'><a href='/report.txt'") + block +
                                            ">report</a><a href='/slow.bin'" + block + ">slow</a></body></html>");
        m_server.AddDownload("/report.txt", "the report\n", "report.txt");
        // The tests that cancel or disconnect rely on this transfer still being under way when
        // they act.
        m_server.AddDownload("/slow.bin", std::string(64 * 1024, 'x'), "slow.bin", true);
        std::vector<std::string> lines{"[e2e]", "", "Object=MainDialog", "Width=400", "Height=300",
                                       "Position=Upper Left", "NormalState=Normal", "end", "Object=Web",
                                       "Startpage=" + m_server.Url("/start.html"), "end", "Object=State",
                                       "Name=Normal", "Object=Web", "Left=0", "Top=0", "Width=400", "Height=300",
                                       "end", "endState"};
        std::string text;
        for (const auto& line : lines)
            text += line + "\r\n";
        m_dir.write("project/Config.WYV", text);
        // Files iterates over this folder and directory_iterator throws when it is missing, so it
        // must exist before the first check.
        fs::create_directories(Downloads());
        // $HOME is resolved against the HOME that Start passes to the program, which makes this
        // entry the same folder as Downloads().
        m_dir.write("config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    }

    fs::path Home() const { return m_dir.path() / "home"; }
    fs::path Downloads() const { return Home() / "Downloads"; }

    std::unique_ptr<ProgramRun> Start()
    {
        auto run = std::make_unique<ProgramRun>(
            InstallProgram(m_dir.path() / "project", "browser"), std::vector<std::string>{},
            std::map<std::string, std::string>{{"HOME", Home().string()},
                                               {"XDG_CONFIG_HOME", (m_dir.path() / "config").string()}});
        // EXPECT is used because ASSERT needs a function returning void. A failure here is
        // recorded and the test goes on.
        EXPECT_TRUE(SpinUntil([&] { return m_server.RequestCount("/start.html") > 0; })) << run->Stderr();
        m_window = WaitForTopLevel(run->Pid(), "browser");
        EXPECT_TRUE(m_window) << run->Stderr();
        // The request only shows that the page was asked for; the pause gives it time to be laid
        // out before a link is clicked.
        SpinFor(500);
        return run;
    }

    // A click on the link in the given row of the start page.
    void ClickLink(int row) { ClickAt(m_display.get(), m_window->Left + 20, m_window->Top + 20 + 40 * row); }

    // A key pressed in a window of the program, with the pointer over it.
    void PressIn(const XTopLevel& window, KeySym key)
    {
        Display* display = m_display.get();
        // An XTest key event names no window, so the pointer is moved to the middle first and
        // given time to arrive. A 400 by 300 window at the origin gets it at 200, 150.
        XTestFakeMotionEvent(display, -1, window.Left + window.Width / 2, window.Top + window.Height / 2, CurrentTime);
        XFlush(display);
        SpinFor(200);
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
        SpinFor(200);
    }

    std::optional<XTopLevel> WaitForWindow(ProgramRun& run, const std::string& title)
    {
        auto window = WaitForTopLevel(run.Pid(), title);
        SpinFor(300);
        return window;
    }

    // The link in the given row clicked, and the file chooser that asks where to save it.
    std::optional<XTopLevel> AskToSave(ProgramRun& run, int row)
    {
        ClickLink(row);
        return WaitForWindow(run, "Save File");
    }

    static std::set<std::string> Files(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }


    std::unique_ptr<Display, DisplayCloser> m_display;
    LocalHttpServer m_server;
    ScratchDir m_dir;
    std::optional<XTopLevel> m_window;
};

TEST_F(DownloadE2ETest, AnAttachmentIsSavedWhereTheUserSaysUnderTheServersName)
{
    auto run = Start();
    auto chooser = AskToSave(*run, 0);
    ASSERT_TRUE(chooser) << "the user is asked; " << run->Stderr();
    EXPECT_TRUE(Files(Downloads()).empty()) << "nothing is written before the answer";
    PressIn(*chooser, XK_Return);
    ASSERT_TRUE(SpinUntil([&] { return fs::exists(Downloads() / "report.txt"); })) << run->Stderr();
    EXPECT_EQ(ReadFileBytes(Downloads() / "report.txt"), "the report\n");
    EXPECT_TRUE(WaitForTopLevel(run->Pid(), "Download")) << "the transfer is shown";
    SpinFor(300);
    EXPECT_EQ(Files(Downloads()), (std::set<std::string>{"report.txt"})) << "no partial file stays";
    EXPECT_FALSE(fs::exists(Home() / "report.txt"));
}

TEST_F(DownloadE2ETest, CancellingTheQuestionOrTheTransferLeavesNoFile)
{
    auto run = Start();
    auto chooser = AskToSave(*run, 0);
    ASSERT_TRUE(chooser) << run->Stderr();
    PressIn(*chooser, XK_Escape);
    // The absence of a file cannot be waited for, so the program gets a fixed time in which a
    // wrongly started download would show up.
    SpinFor(500);
    EXPECT_TRUE(Files(Downloads()).empty());

    chooser = AskToSave(*run, 1);
    ASSERT_TRUE(chooser) << run->Stderr();
    PressIn(*chooser, XK_Return);
    auto progress = WaitForWindow(*run, "Download");
    ASSERT_TRUE(progress) << run->Stderr();
    // Something must be on disk before the cancel, or the later wait for an empty folder would
    // succeed at once and prove nothing.
    ASSERT_TRUE(SpinUntil([&] { return !Files(Downloads()).empty(); })) << "the transfer has begun";
    EXPECT_FALSE(fs::exists(Downloads() / "slow.bin")) << "the name is taken only when complete";
    // In the progress window Return stands for the user's cancel, unlike in the chooser, where it
    // accepts.
    PressIn(*progress, XK_Return);
    EXPECT_TRUE(SpinUntil([&] { return Files(Downloads()).empty(); })) << "the partial file is removed";
    // Exactly one request means that neither saving nor cancelling fetched the file again.
    EXPECT_EQ(m_server.RequestCount("/slow.bin"), 1);
}

TEST_F(DownloadE2ETest, ATransferThatBreaksOffLeavesNoFile)
{
    auto run = Start();
    auto chooser = AskToSave(*run, 1);
    ASSERT_TRUE(chooser) << run->Stderr();
    PressIn(*chooser, XK_Return);
    ASSERT_TRUE(SpinUntil([&] { return !Files(Downloads()).empty(); })) << run->Stderr();
    m_server.Disconnect();
    EXPECT_TRUE(SpinUntil([&] { return Files(Downloads()).empty(); })) << "the partial file is removed";
    // The engine reports the transfer finished after its failure; that makes no file either.
    SpinFor(500);
    EXPECT_TRUE(Files(Downloads()).empty());
    EXPECT_TRUE(WaitForTopLevel(run->Pid(), "Download")) << "the window stays to say so";
}

TEST_F(DownloadE2ETest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
    std::ofstream(Downloads() / "report.txt") << "old";
    auto run = Start();
    auto chooser = AskToSave(*run, 0);
    ASSERT_TRUE(chooser) << run->Stderr();
    PressIn(*chooser, XK_Return);
    // The chooser asks whether to replace the file; the user says no, then cancels.
    SpinFor(500);
    PressIn(*chooser, XK_Escape);
    PressIn(*chooser, XK_Escape);
    SpinFor(500);
    EXPECT_EQ(ReadFileBytes(Downloads() / "report.txt"), "old");
    EXPECT_EQ(Files(Downloads()), (std::set<std::string>{"report.txt"}));

    // Asked again, the user agrees to replace it.
    chooser = AskToSave(*run, 0);
    ASSERT_TRUE(chooser) << run->Stderr();
    PressIn(*chooser, XK_Return);
    SpinFor(500);
    PressIn(*chooser, XK_Return);
    EXPECT_TRUE(SpinUntil([&] { return ReadFileBytes(Downloads() / "report.txt") == "the report\n"; })) << run->Stderr();
    SpinFor(300);
    EXPECT_EQ(Files(Downloads()), (std::set<std::string>{"report.txt"}));

    // A file that takes the name while the transfer runs was never agreed to: it stays, and the
    // download takes the next free name. The last download's window is closed first.
    auto saved = WaitForWindow(*run, "Download");
    ASSERT_TRUE(saved) << run->Stderr();
    PressIn(*saved, XK_Return);
    chooser = AskToSave(*run, 1);
    ASSERT_TRUE(chooser) << run->Stderr();
    PressIn(*chooser, XK_Return);
    ASSERT_TRUE(SpinUntil([&] { return Files(Downloads()).size() > 1; })) << "the transfer has begun";
    std::ofstream(Downloads() / "slow.bin") << "made meanwhile";
    m_server.FinishDownloads();
    ASSERT_TRUE(SpinUntil([&] { return fs::exists(Downloads() / "slow (1).bin"); }, 10000)) << run->Stderr();
    SpinFor(300);
    EXPECT_EQ(ReadFileBytes(Downloads() / "slow.bin"), "made meanwhile");
    EXPECT_EQ(fs::file_size(Downloads() / "slow (1).bin"), 10 * 64 * 1024u);
    EXPECT_EQ(Files(Downloads()), (std::set<std::string>{"report.txt", "slow.bin", "slow (1).bin"}));
}

}
}
