// The real program, started as a user starts it: a copy of the built executable beside a
// project, its window read back from the X server, its pages served from 127.0.0.1.
#include "support/ProgramRun.h"

#include "app/ProgramMain.h"
#include "support/GtkTestUtils.h"
#include "support/LocalHttpServer.h"
#include "support/ScratchDir.h"
#include "support/TestFolders.h"
#include "support/XPixel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fab::test {
namespace {

// Each test gets a fresh server and folder, so request counts start at zero and no project files
// carry over. The server acts as the witness: a page counts as opened once its request arrives
// there. The usual order is to install, start a ProgramRun, wait for a request or a window, and
// only then end the program.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        m_server.AddPage("/start.html", "<html><head><title>Start</title></head><body>start</body></html>");
        m_server.AddPage("/other.html", "<html><body>other</body></html>");
    }

    // The executable's name is part of what is tested, since the window title and the screen saver
    // behaviour follow from it. An empty fixture name copies the program alone, without a project
    // beside it.
    std::filesystem::path Install(const std::string& exeName, const std::string& fixture = "basic")
    {
        if (!fixture.empty())
            InstallFixture(fixture, m_dir.path(), m_server.Origin());
        return InstallProgram(m_dir.path(), exeName);
    }

    // The count is compared with zero, not with an earlier value, so a request that came before
    // the call satisfies it too. For a second load of the same path this would return at once.
    bool WaitForRequest(const std::string& path, int timeoutMs = 15000)
    {
        return SpinUntil([&] { return m_server.RequestCount(path) > 0; }, timeoutMs);
    }

    LocalHttpServer m_server;
    ScratchDir m_dir;
};

TEST_F(ProgramTest, ShowsItsUndecoratedWindowAtTheDesignSizeAndOpensTheExpandedStartPage)
{
    // The name holds a blank and two dots because only the last extension may drop out of the
    // title: "Fabrikor Test.v2.bin" must give "Fabrikor Test.v2".
    ProgramRun run(Install("Fabrikor Test.v2.bin"));
    ASSERT_TRUE(WaitForRequest("/start.html")) << run.Stderr();
    auto window = WaitForTopLevel(run.Pid(), "Fabrikor Test.v2");
    ASSERT_TRUE(window) << "no window titled after the executable";
    EXPECT_EQ(window->Width, 420);
    EXPECT_EQ(window->Height, 300);
    EXPECT_EQ(window->Left, 0) << "Position=Upper Left";
    EXPECT_EQ(window->Top, 0);
    EXPECT_FALSE(window->Decorated);
    run.Terminate();
    ASSERT_TRUE(run.WaitExit());
    // Exit code 0 after Terminate shows that the program handled the request to end and shut down
    // in its own way.
    EXPECT_EQ(run.ExitCode(), 0) << run.Stderr();
}

TEST_F(ProgramTest, CommandLineAddressWinsOverTheStartPage)
{
    ProgramRun run(Install("browser"), {m_server.Url("/other.html")});
    ASSERT_TRUE(WaitForRequest("/other.html")) << run.Stderr();
    run.Terminate();
    ASSERT_TRUE(run.WaitExit());
    // The count is read after the exit, so a start page requested late, after the address from the
    // command line, would still be caught.
    EXPECT_EQ(m_server.RequestCount("/start.html"), 0) << "in the whole run";
}

TEST_F(ProgramTest, GtkOptionsBeforeTheAddressAreNotTheFirstArgument)
{
    // The toolkit's own options come first in the argument list, yet the address behind them must
    // still be taken as the program's first argument. Taking "--name=probe" instead would leave
    // other.html without a request.
    ProgramRun run(Install("browser"), {"--name=probe", "--class=Probe", m_server.Url("/other.html")});
    ASSERT_TRUE(WaitForRequest("/other.html")) << run.Stderr();
    run.Terminate();
    ASSERT_TRUE(run.WaitExit());
    EXPECT_EQ(m_server.RequestCount("/start.html"), 0) << "in the whole run";
}

TEST_F(ProgramTest, TheSessionEndsTheProgramWhileACommandsDialogIsOpen)
{
    // The timeout of 0 lets the load handler return before the command opens its dialog.
    m_server.AddPage("/dialog.html", "<html><body onload=\"setTimeout(function() {"
                                     "window.external.WX2Command('Main Web,Options,'); }, 0)\">dialog</body></html>");
    ProgramRun run(Install("browser"), {m_server.Url("/dialog.html")});
    ASSERT_TRUE(WaitForTopLevel(run.Pid(), "Options")) << run.Stderr();
    // Nobody answers the dialog, so the exit within 5 seconds can come only from the request to
    // terminate.
    run.Terminate();
    ASSERT_TRUE(run.WaitExit(5000)) << "the dialog ended and the program closed";
    EXPECT_EQ(run.ExitCode(), 0) << run.Stderr();
}

TEST_F(ProgramTest, FailsBeforeTheWindowWithTheErrorOnStandardError)
{
    // The expected text is only a fragment of the error output: the file's name, the bad value or
    // the absent keyword. The rest of the wording is free to change.
    struct Case {
        const char* name;
        std::string description;
        const char* expected;
    };
    const Case cases[] = {
        {"missing description", {}, "Config.WYV"},
        {"malformed number", "[x]\r\n\r\nObject=MainDialog\r\nWidth=wide\r\nend\r\n", "wide"},
        {"block without its end", "[x]\r\n\r\nObject=Web\r\nLeft=1\r\n", "end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the description of one case from being found by the
        // next.
        ScratchDir dir;
        // An empty description writes no file at all, so the first case is a missing Config.WYV
        // and not an empty one.
        if (!c.description.empty())
            dir.write("Config.WYV", c.description);
        ProgramRun run(InstallProgram(dir.path(), "broken"));
        ASSERT_TRUE(run.WaitExit(15000));
        EXPECT_EQ(run.ExitCode(), 1);
        EXPECT_NE(run.Stderr().find(c.expected), std::string::npos) << run.Stderr();
        EXPECT_TRUE(TopLevelsOf(run.Pid()).empty());
    }
}

TEST_F(ProgramTest, AutomationSwitchesEndAtOnceOrChangeNothing)
{
    const auto program = Install("browser");
    for (const char* word : {"/regserver", "-UNREGSERVER", "/RegServer"}) {
        SCOPED_TRACE(word);
        ProgramRun run(program, {word});
        ASSERT_TRUE(run.WaitExit(10000));
        EXPECT_EQ(run.ExitCode(), 0);
    }
    // One count covers all three runs, so none of them may have reached the start page.
    EXPECT_EQ(m_server.RequestCount("/start.html"), 0);
}

TEST_F(ProgramTest, ScreenSaverEndsAtOnceForPreviewAndConfigure)
{
    // The odd spelling of the extension is deliberate: it must be recognised in any case, here as
    // "sCr" and in the next test as "SCR".
    const auto program = Install("Saver.sCr");
    // The switch is tried both alone and with a number attached after a colon. Both runs also get
    // "123" as a separate argument.
    for (const char* argument : {"/p", "/c:1234"}) {
        SCOPED_TRACE(argument);
        ProgramRun run(program, {argument, "123"});
        ASSERT_TRUE(run.WaitExit(15000)) << run.Stderr();
        EXPECT_EQ(run.ExitCode(), 0) << run.Stderr();
    }
    EXPECT_EQ(m_server.RequestCount("/start.html"), 0);
}

TEST_F(ProgramTest, ScreenSaverShowsItsBackgroundAndNeverOpensTheArgument)
{
    // In an ordinary run this address would win over the start page. Here the start page must load
    // and the address must be ignored.
    ProgramRun run(Install("Saver.SCR"), {"/S", m_server.Url("/other.html")});
    ASSERT_TRUE(WaitForRequest("/start.html")) << run.Stderr();
    EXPECT_EQ(m_server.RequestCount("/other.html"), 0);
    const auto background = WaitForTopLevel(run.Pid(), "BGForm");
    ASSERT_TRUE(background) << "the background form covers the screen";
    // BGColor is $0000FF: red, as the colours of a description are read (blue in the high byte).
    const auto shown = [&] { return WindowPixel(GtkXDisplay(), background->Id, background->Width - 5, background->Height - 5); };
    // The pixel is polled because a window can be listed before it has been painted. The value
    // read back has red in its high byte, so $0000FF from the description appears as 0xFF0000.
    EXPECT_TRUE(SpinUntil([&] { return shown() == 0xFF0000; })) << std::hex << shown();
}

TEST_F(ProgramTest, EmbeddedProjectRunsFromItsTemporaryFolderAndRemovesItAtExit)
{
    // The project lives apart from m_dir, where the packed file goes. No Config.WYV lies beside
    // the packed program, so it can run only from what is embedded in it.
    ScratchDir project;
    InstallFixture("basic", project.path(), m_server.Origin());
    ScratchDir tmp;
    const auto packed = m_dir.path() / "single";
    // The single quotes keep paths with blanks whole in the shell. Only standard output is
    // dropped, so the script's errors still show in the test log.
    const std::string command = (test::SourceFolder() / "scripts" / "pack-project").string() + " '"
        + project.path().string() + "' '" + packed.string() + "' '" + (test::BuildFolder() / "fabrikor").string()
        + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // A TMPDIR of its own makes the unpacked folder easy to find and keeps folders of other runs
    // out of the checks.
    ProgramRun run(packed, {}, {{"TMPDIR", tmp.path().string()}});
    ASSERT_TRUE(WaitForRequest("/start.html")) << run.Stderr();
    // This has to be checked while the program runs. Without it the final check would also pass
    // for a program that never unpacked anything there.
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "WXTemp1" / "Config.WYV"));
    run.Terminate();
    ASSERT_TRUE(run.WaitExit());
    EXPECT_EQ(run.ExitCode(), 0) << run.Stderr();
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "WXTemp1"));
}

TEST(AutomationSwitch, IsFoundAfterDashOrSlashInAnyCaseInAnyArgument)
{
    struct Case {
        std::vector<std::string> arguments;
        TAutomationSwitch expected;
    };
    // The switch must be a whole argument: an address that ends in "/regserver" and the longer
    // "/regserverx" both give None. The case with "page.html" in front shows that later arguments
    // are searched too.
    const Case cases[] = {
        {{}, TAutomationSwitch::None},
        {{"http://example.com/regserver"}, TAutomationSwitch::None},
        {{"regserver"}, TAutomationSwitch::None},
        {{"/regserverx"}, TAutomationSwitch::None},
        {{"/AUTOMATION"}, TAutomationSwitch::None},
        {{"-Embedding"}, TAutomationSwitch::None},
        {{"page.html", "-RegServer"}, TAutomationSwitch::Register},
        {{"/unregserver"}, TAutomationSwitch::Unregister},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindAutomationSwitch(c.arguments), c.expected) << testing::PrintToString(c.arguments);
}

}
}
