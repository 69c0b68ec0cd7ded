/*
 * Checks what the main window derives from its executable name, its arguments and its description,
 * and what it does on being shown and closed. The first tests call free functions and need no
 * window. The others make one, show it until the local server has been asked for a page, and read
 * back addresses, sizes, sound settings and m_terminations. The user agent test also handles the
 * static InstanceCount, which outlives each window and so has to be put back for later tests.
 */
#include "MainWindowFixture.h"

#include "engine/Elements.h"

namespace fab::test {
namespace {

TEST(MainWindowNames, TitleAndScreenSaverModeComeFromTheExecutableName)
{
    struct Case {
        const char* file;
        const char* title;
        bool screenSaver;
    };
    // Only the last extension is removed, so my.browser.v2.bin keeps its ".v2". Screen-saver mode
    // looks at that last extension alone, in any case: Saver.scr.bak does not count, nor does a
    // folder that ends in .SCR.
    const Case cases[] = {
        {"/usr/bin/browser", "browser", false},
        {"/opt/My Browser.exe", "My Browser", false},
        {"/opt/my.browser.v2.bin", "my.browser.v2", false},
        {"/opt/Saver.scr", "Saver", true},
        {"/opt/Saver.ScR", "Saver", true},
        {"/opt/Saver.scr.bak", "Saver.scr", false},
        {"/opt.SCR/plain", "plain", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TitleFromExecutable(c.file), c.title) << c.file;
        EXPECT_EQ(IsScreenSaverName(c.file), c.screenSaver) << c.file;
    }
}

TEST(MainWindowNames, OnlyLowerCasePreviewAndConfigureEndAScreenSaver)
{
    EXPECT_TRUE(EndsScreenSaver({"/p"}));
    // The switch may carry more text after its letter, as the ":42" here shows, but the letter
    // itself must be lower case.
    EXPECT_TRUE(EndsScreenSaver({"/c:42"}));
    EXPECT_FALSE(EndsScreenSaver({"/P"}));
    EXPECT_FALSE(EndsScreenSaver({"/C"}));
    EXPECT_FALSE(EndsScreenSaver({"/s"}));
    EXPECT_FALSE(EndsScreenSaver({}));
}

TEST(MainWindowNames, TheLastUserAgentLineWinsWhereverItStands)
{
    // The scan ignores objects: the first line stands outside any and still counts until the later
    // one replaces it. Without such a line the result is nullopt, not an empty string.
    EXPECT_EQ(FindUserAgent({"UserAgent=first", "x", "Object=Web", "UserAgent=second", "end"}), "second");
    EXPECT_EQ(FindUserAgent({"Object=Web", "end"}), std::nullopt);
}

class MainWindowTest : public MainWindowFixture { };

TEST_F(MainWindowTest, PreScanGivesTheFirstWindowItsUserAgent)
{
    struct Case {
        const char* name;
        std::string text;
        std::string agent;
    };
    const std::string web = "Object=Web\r\nStartpage=" + m_server.Url("/start.html") + "\r\n";
    const Case cases[] = {
        {"on line 0 alone", "UserAgent=Zero\r\n\r\n" + web + "end\r\n", "Zero"},
        {"the last line wins", "UserAgent=Zero\r\nUserAgent=one\r\n" + web + "UserAgent=Wyv Test Agent\r\nend\r\n",
         "Wyv Test Agent"},
    };
    // Only the first window of a process is scanned, whatever windows the tests made before.
    const int instances = TWXMainWindow::InstanceCount;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old window goes before the counter is set, so nothing its destruction does can
        // disturb the new value.
        m_main.reset();
        TWXMainWindow::InstanceCount = 0;
        m_dir.write("Config.WYV", c.text);
        m_main = std::make_unique<TWXMainWindow>(TMainWindowOptions{});
        EXPECT_EQ(m_main->Web().UserAgent(), c.agent);
        EXPECT_EQ(TWXMainWindow::InstanceCount, 1);
        ShowAndWaitFor("/start.html");
        EXPECT_EQ(m_server.UserAgentOf("/start.html"), c.agent) << "the header the server received";
    }
    auto& later = Make({"Object=Web", "UserAgent=Wyv Test Agent", "end"});
    // The key is still read into the element, as the next check shows, but it no longer reaches
    // the browser.
    EXPECT_NE(later.Web().UserAgent(), "Wyv Test Agent") << "a later window keeps the browser's own";
    EXPECT_EQ(later.MainWeb->UserAgent, "Wyv Test Agent");
    // Adds the windows counted earlier to those of this test, so later tests do not find a counter
    // that suggests a first window.
    TWXMainWindow::InstanceCount += instances;
}

TEST_F(MainWindowTest, EveryShowRunsTheWholeShowHandlerAgain)
{
    // These four bytes are no playable wave; the file only has to exist for its name to be
    // resolved.
    m_dir.write("Sounds/start.wav", "RIFF");
    auto& main = Make({"Object=MainDialog", "Width=300", "Height=200", "StartSound=Sounds\\START.wav",
                       "ExitSound=<NoSound>", "end", "Object=Web", "Startpage=" + m_server.Url("/start.html"),
                       "end"});
    EXPECT_STREQ(gtk_window_get_title(main.Window()), "Test Browser");
    ShowAndWaitFor("/start.html");
    EXPECT_EQ(main.Width(), 300);
    EXPECT_EQ(main.Height(), 200);
    EXPECT_FALSE(gtk_window_get_decorated(main.Window()));
    EXPECT_FALSE(main.InitialNavigation);
    gtk_widget_hide(GTK_WIDGET(main.Window()));
    // Changed while hidden, so a return to 300 can only come from the next show.
    main.SetSize(500, 400);
    ShowAndWaitFor("/start.html");
    EXPECT_TRUE(SpinUntil([&] { return main.Width() == 300; }, 3000)) << "the design size again";
    // The name keeps the spelling of the description, with START and the backslash, although the
    // file found is start.wav.
    EXPECT_EQ(main.StartSound.WaveName, BaseDir + "Sounds\\START.wav") << "found in the base folder";
    EXPECT_TRUE(main.StartSound.Async);
}

TEST_F(MainWindowTest, CommandLineAddressWinsAndAStartPageOfBlanksAndControlsGoesHome)
{
    auto& main = Make({"Object=Web", "Startpage=  ", "end"}, {m_server.Url("/second.html")});
    // The description has only a blank start page, so a request for second.html proves that the
    // argument was used.
    ShowAndWaitFor("/second.html");
    EXPECT_EQ(main.Web().LocationURL(), m_server.Url("/second.html"));

    // Every character of code 32 or less counts as blank, not only blanks, tabs and line breaks.
    auto& blank = Make({"Object=Web", "Startpage= \x0B\x0C\x01\x1F ", "end"});
    // Make has replaced the window in m_main, so the reference main from above must not be used
    // from here on. Nothing is left of this start page after trimming, and home is about:blank.
    blank.Show();
    EXPECT_TRUE(SpinUntil([&] { return blank.Web().LocationURL() == "about:blank"; }, 10000));
}

TEST_F(MainWindowTest, ClosingPlaysTheExitSoundToItsEndAndEndsTheApplication)
{
    m_dir.write("bye.wav", "RIFF");
    auto& main = Make({"Object=MainDialog", "ExitSound=bye.wav", "end"});
    main.Show();
    main.Close();
    EXPECT_EQ(main.EndSound.WaveName, BaseDir + "bye.wav");
    // Not asynchronous, unlike the start sound: closing has to wait for the end of the sound, or
    // the application could finish first.
    EXPECT_FALSE(main.EndSound.Async);
    EXPECT_EQ(m_terminations, 1);

    auto& further = Make({"Object=MainDialog", "ExitSound=missing.wav", "end"});
    // Clearing this makes Close hide the window instead of ending the application, so the counter
    // stays at the 1 left by the first window.
    further.IsMainForm = false;
    further.Show();
    further.Close();
    // The name stays as written, without the base folder in front, because no such file was found.
    EXPECT_EQ(further.EndSound.WaveName, "missing.wav") << "a sound that exists nowhere is skipped";
    EXPECT_FALSE(further.IsVisible()) << "a further window only hides";
    EXPECT_EQ(m_terminations, 1);
}

TEST_F(MainWindowTest, ThePageClosingItsWindowClosesTheMainWindow)
{
    auto& main = Make({"Object=Web", "Startpage=" + m_server.Url("/start.html"), "end"});
    ShowAndWaitFor("/start.html");
    // The script runs in the page after Navigate has returned, so the resulting close is polled
    // for.
    main.Web().Navigate("javascript:window.close()");
    EXPECT_TRUE(SpinUntil([&] { return m_terminations == 1; }, 5000));
}

}
}
