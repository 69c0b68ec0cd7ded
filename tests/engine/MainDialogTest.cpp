#include "MainWindowFixture.h"

#include "engine/Description.h"
#include "engine/Elements.h"

#include "platform/GObjectPtr.h"
#include "platform/Monitor.h"

#include <sys/stat.h>

namespace fab::test {
namespace {

class MainDialogTest : public MainWindowFixture {
protected:
    void Run(const std::string& command, const std::string& parameter = {})
    {
        RunCommand("Main Dialog", command, parameter);
    }
};

TEST_F(MainDialogTest, KeysAreStoredAndTheLastValueWins)
{
    // Two spellings of hexadecimal are read here: $1E0 is 1*256 + 14*16 = 480 and x10 is 16.
    // NormalState stands twice and the later B replaces A. ExitSound is left out on purpose of the
    // list, so its check below shows the default.
    auto& main = Make({"Object=MainDialog", "Width=640", "Height=$1E0", "OLeft=-5", "OTop=x10", "ILeft=1",
                       "ITop=2", "IRight=3", "IBottom=4", "Bitmap=skin.bmp", "NormalState=A", "NormalState=B",
                       "PoppedState=P", "StartSound=s.wav", "AlwaysOnTop=1", "BGColor=not a number", "end"});
    const TXMainDialog& d = *main.MainDialog;
    EXPECT_EQ(d.Width, 640);
    EXPECT_EQ(d.Height, 480);
    EXPECT_EQ(d.OLeft, -5);
    EXPECT_EQ(d.OTop, 16);
    EXPECT_EQ(std::vector<int>({d.ILeft, d.ITop, d.IRight, d.IBottom}), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(d.Bitmap, "skin.bmp");
    EXPECT_EQ(d.NormalState, "B");
    EXPECT_EQ(d.PoppedState, "P");
    EXPECT_EQ(d.StartSound, "s.wav");
    EXPECT_EQ(d.ExitSound, "<NoSound>");
    EXPECT_TRUE(d.AlwaysOnTop);
    EXPECT_EQ(d.BGColor, 0) << "outside screen-saver mode the value is not even read";
    EXPECT_TRUE(main.StaysOnTop());
}

TEST_F(MainDialogTest, ABadNumberFailsTheReadingAndInScreenSaverModeAlsoTheBackgroundColour)
{
    // The blank after 12 is enough to make the conversion throw. The exception leaves Make before
    // m_main is assigned, so m_main keeps what it held.
    EXPECT_THROW(Make({"Object=MainDialog", "Width=12 ", "end"}), EConvertError);
    // The third argument is the executable name. Its .scr ending, in either case, switches
    // screen-saver mode on, and BGColor is parsed only then: "red" throws here, while "not a
    // number" passed unnoticed under the default name.
    EXPECT_THROW(Make({"Object=MainDialog", "BGColor=red", "end"}, {}, "/opt/Saver.SCR"), EConvertError);
    auto& saver = Make({"Object=MainDialog", "BGColor=$FF8040", "end"}, {}, "/opt/Saver.scr");
    EXPECT_EQ(saver.MainDialog->BGColor, 0xFF8040);
}

TEST_F(MainDialogTest, PositionActsAtOnceOnlyForItsExactWords)
{
    auto& main = Make({"Object=MainDialog", "Left=70", "Top=50", "Position=Like Designed", "end"});
    EXPECT_EQ(std::make_pair(main.Left(), main.Top()), std::make_pair(70, 50));
    // ApplyKey on the finished window moves it without a Show. The lower-case "maximized" below is
    // stored as given but matches no position word, so the window stays as it is.
    main.MainDialog->ApplyKey("Position=Upper Left", ModeState);
    EXPECT_EQ(std::make_pair(main.Left(), main.Top()), std::make_pair(0, 0));
    main.MainDialog->ApplyKey("Position=maximized", ModeState);
    EXPECT_EQ(main.MainDialog->Position, "maximized");
    EXPECT_FALSE(main.IsMaximized());
}

TEST_F(MainDialogTest, EachPositionPlacesTheWindowAtItsDesignSizeWhenShown)
{
    struct Case {
        std::string position;
        std::vector<int> bounds;
    };
    ASSERT_TRUE(SpinUntil([] { return gdk_display_get_default() != nullptr; }));
    // The probe is never shown; it only gives PrimaryMonitorArea a widget to work with before the
    // first main window exists.
    GtkWidget* probe = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const GdkRectangle screen = PrimaryMonitorArea(probe).value();
    const GdkRectangle work = PrimaryMonitorArea(probe, true).value();
    gtk_widget_destroy(probe);
    // Expected bounds are computed from the monitor at hand. On a 1920 x 1080 screen at 0,0 the
    // centred case gives (1920 - 200) / 2 = 860 and (1080 - 100) / 2 = 490. Maximized is measured
    // against the work area instead, and must stay last because the check after the loop uses its
    // window.
    const Case cases[] = {
        {"Like Designed", {70, 50, 200, 100}},
        {"Upper Left", {0, 0, 200, 100}},
        {"Screencenter", {screen.x + (screen.width - 200) / 2, screen.y + (screen.height - 100) / 2, 200, 100}},
        {"Maximized", {work.x, work.y, work.width, work.height}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        auto& main = Make({"Object=MainDialog", "Left=70", "Top=50", "Width=200", "Height=100",
                           "Position=" + c.position, "end"});
        main.Show();
        // Bounds are compared only once the window is mapped, since showing it takes some turns of
        // the event loop.
        ASSERT_TRUE(SpinUntil([&] { return gtk_widget_get_mapped(main.WindowWidget); }));
        EXPECT_EQ(std::vector<int>({main.Left(), main.Top(), main.Width(), main.Height()}), c.bounds);
        EXPECT_EQ(main.IsMaximized(), c.position == "Maximized");
    }
    // The first "Maximize" of a window shown maximized gives it back its design size.
    Run("Maximize");
    // The loop's reference is out of scope here; m_main still holds the window of the last case,
    // the maximized one.
    EXPECT_FALSE(m_main->IsMaximized());
    EXPECT_EQ(std::vector<int>({m_main->Width(), m_main->Height()}), std::vector<int>({200, 100}));
}

TEST_F(MainDialogTest, MaximizeTogglesAndExitCloses)
{
    auto& main = Make({"Object=MainDialog", "Width=200", "Height=100", "end"});
    main.Show();
    Run("Maximize");
    EXPECT_TRUE(main.IsMaximized());
    EXPECT_GT(main.Width(), 200);
    Run("Maximize");
    EXPECT_FALSE(main.IsMaximized());
    EXPECT_EQ(main.Width(), 200);
    // Once the server has answered, the events that its earlier requests caused are queued.
    const auto settled = [&] {
        gdk_display_sync(gdk_display_get_default());
        HandlePendingEvents();
        return std::vector<int>{main.Left(), main.Top(), main.Width(), main.Height()};
    };
    // The maximized size may still come back from the server before the design size does.
    GdkWindow* native = gtk_widget_get_window(main.WindowWidget);
    ASSERT_TRUE(SpinUntil([&] {
        const std::vector<int> now = settled();
        return now[2] == 200 && now[3] == 100 && gdk_window_get_width(native) == 200 && gdk_window_get_height(native) == 100;
    }));
    // Without a mouse button held there is no drag to start.
    const std::vector<int> before = settled();
    Run("Move");
    Run("Resize");
    settled();
    EXPECT_EQ(std::vector<int>({main.Left(), main.Top(), main.Width(), main.Height()}), before);
    Run("Exit");
    EXPECT_EQ(m_terminations, 1);
}

TEST_F(MainDialogTest, ExecProgramStartsFromTheProgramsFolderWithAnArgumentVector)
{
    Make({"Object=MainDialog", "end"});
    const auto tool = m_dir.write("Tools/runner", "#!/bin/sh\n");
    // The execute bit separates a program to launch from a document to open; readme.txt is written
    // without this step and ends up in Opened.
    chmod(tool.c_str(), 0755);
    m_dir.write("Tools/readme.txt", "text");
    const std::string tools = m_dir.path().string() + "/Tools";
    GCharPtr before(g_get_current_dir());

    // One parameter covers several rules: outer blanks are dropped, the backslash counts as a
    // separator, "tools" finds the folder "Tools", and the quoted argument stays one entry, giving
    // "first" and "second arg".
    Run("Exec Program", "  " + m_dir.path().string() + "/tools\\runner  first \"second arg\"  ");
    Run("Exec Program", "   ");
    // A quoted path is not unwrapped, so this call adds neither a launch nor an opened target; the
    // two size checks below depend on that.
    Run("Exec Program", "\"" + tools + "/runner\"");
    Run("Exec Program", tools + "/readme.txt");
    Run("Exec Program", "http://127.0.0.1/page.html");

    ASSERT_EQ(m_desktop->Launches.size(), 1u);
    EXPECT_EQ(m_desktop->Launches[0].Program, tools + "/runner");
    EXPECT_EQ(m_desktop->Launches[0].Arguments, std::vector<std::string>({"first", "second arg"}));
    EXPECT_EQ(m_desktop->Launches[0].WorkingDir, tools);
    ASSERT_EQ(m_desktop->Opened.size(), 2u);
    EXPECT_EQ(m_desktop->Opened[0], tools + "/readme.txt");
    EXPECT_EQ(m_desktop->Opened[1], "http://127.0.0.1/page.html");
    GCharPtr after(g_get_current_dir());
    EXPECT_STREQ(before.get(), after.get()) << "the process's own folder never changes";
}

TEST(ExecProgramSplit, CutsAtTheFirstBlankAndTakesTheFolderPart)
{
    // The string constructor can repeat only a single byte, while the accented letter used below
    // takes two.
    const auto Repeat = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    struct Case {
        std::string parameter;
        TExecProgramCall expected;
    };
    const std::string longArguments(1200, 'a');
    // Exactly one blank after the file is consumed, so "run  a b  " leaves " a b" with its second
    // blank, and trailing blanks go. Quotes have no meaning to the cut: "/opt/my app/run" in
    // quotes breaks at its inner blank. Slash and backslash both end the folder part, and text
    // without either is wholly the file.
    const Case cases[] = {
        {"  /opt/app/run  a b  ", {"run", " a b", "/opt/app/"}},
        {"C:\\Programs\\tool.exe /x", {"tool.exe", "/x", "C:\\Programs\\"}},
        {"notes.txt", {"notes.txt", "", ""}},
        {"\"/opt/my app/run\" x", {"my", "app/run\" x", "\"/opt/"}},
        {"   ", {"", "", ""}},
        {"mailto:someone@example.com", {"mailto:someone@example.com", "", ""}},
        {"run " + longArguments, {"run", std::string(1000, 'a'), ""}},
        // The cut counts characters and never splits one.
        {"run " + Repeat("\xC3\xA9", 1200), {"run", Repeat("\xC3\xA9", 1000), ""}},
        {"run " + std::string(999, 'a') + "\xC3\xA9\xC3\xA9", {"run", std::string(999, 'a') + "\xC3\xA9", ""}},
    };
    // Arguments stop at 1000 characters, not bytes: 1200 two-byte letters become 1000 of them, or
    // 2000 bytes, and 999 single-byte letters leave room for one more two-byte letter, making 1001
    // bytes.
    for (const auto& c : cases) {
        const TExecProgramCall call = SplitExecProgram(c.parameter);
        EXPECT_EQ(call.File, c.expected.File) << c.parameter;
        EXPECT_EQ(call.Arguments, c.expected.Arguments) << c.parameter;
        EXPECT_EQ(call.Folder, c.expected.Folder) << c.parameter;
    }
}

TEST_F(MainDialogTest, ClientCommandsAskForTheDefaultClientOfTheirKind)
{
    Make({"Object=MainDialog", "end"});
    // The list is compared in order, so these commands must stay in step with the expected kinds
    // below.
    for (const char* command :
         {"Show Mail Client", "Show News Client", "Show Calendar", "Show Addressbook", "Show Internet Call"})
        Run(command);
    EXPECT_EQ(m_desktop->Clients, std::vector<TClientKind>({TClientKind::Mail, TClientKind::News,
                                                            TClientKind::Calendar, TClientKind::Contacts,
                                                            TClientKind::InternetCall}));
    m_desktop->HasClients = false;
    // Called directly because Run returns nothing, and the result is what tells that no client was
    // found.
    EXPECT_FALSE(m_main->MainDialog->OpenClient(TClientKind::Mail));
}

}
}
