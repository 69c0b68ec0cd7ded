// The real program carrying a project: packed by scripts/pack-project, run with its own
// temporary folder, watched through inotify while it unpacks and cleans up.
#include "package/ProjectUnpack.h"
#include "support/ArchiveWriter.h"
#include "support/GtkTestUtils.h"
#include "support/ProgramRun.h"
#include "support/ScratchDir.h"

#include <csignal>
#include <fstream>
#include <poll.h>
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <string_view>
#include <unistd.h>

namespace fab {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

// Plain values left over from a finished run, unlike test::ProgramRun, which is the live process
// they are read from.
struct ProgramRun {
    int exitCode = -1;
    std::string errors;
    std::vector<std::string> events;  // "+name" made, "-name" removed, in the temporary folder
};

int RunCommand(const std::vector<std::string>& argv, char** envp, std::string* errors, const char* folder = nullptr)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const bool ok = g_spawn_sync(folder, args.data(), envp, static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_SEARCH_PATH), nullptr, nullptr, nullptr,
                                 &err, &status, &error);
    if (!ok) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return -1;
    }
    if (errors)
        *errors = err ? err : "";
    g_free(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder of the program's channel to its web processes ("fabrikor-XXXXXX") comes and
// goes in the same folder; the tests see that it goes through the folder being empty.
std::vector<std::string> ReadEvents(int watch)
{
    std::vector<std::string> events;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        if (n <= 0)
            return events;
        for (char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (std::string_view(e->name).substr(0, 9) != "fabrikor-")
                events.push_back(std::string(e->mask & IN_CREATE ? "+" : "-") + e->name);
            p += sizeof(inotify_event) + e->len;
        }
    }
}

// Waits for an event of the watch that names the file (any file for an empty name); false
// when none came in time.
bool WaitForEventOn(int watch, const std::string& name, int timeoutMs)
{
    const gint64 end = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (char* p = buffer; n > 0 && p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0 && (name.empty() || name == e->name))
                return true;
            p += sizeof(inotify_event) + e->len;
        }
        const gint64 left = (end - g_get_monotonic_time()) / 1000;
        if (left <= 0)
            return false;
        pollfd ready { watch, POLLIN, 0 };
        ::poll(&ready, 1, static_cast<int>(left));
    }
}

class EmbeddedProgramTest : public testing::Test {
protected:
    // The folder must exist before Start, because inotify can watch nothing else than an existing
    // path. EXPECT is used since the ASSERT macros cannot be used in a constructor.
    EmbeddedProgramTest()
    {
        EXPECT_TRUE(test::EnsureGtk());
        fs::create_directory(tmp());
    }
    fs::path tmp() const { return scratch.path() / "tmp"; }

    ProgramRun Start(const fs::path& program)
    {
        // A program that starts runs until it is asked to end: once its window is up, it is
        // ended as a session ending would end it.
        ProgramRun run;
        // The watch is in place before the process starts; set any later, it could miss the
        // creation of the folder.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // inotify does not look into subfolders: files unpacked inside WXTemp1 raise no event
        // here, so the list holds the direct children of the temporary folder.
        inotify_add_watch(watch, tmp().c_str(), IN_CREATE | IN_DELETE);
        {
            test::ProgramRun process(program, {}, { { "TMPDIR", tmp().string() } });
            // The wait ends in two ways: the window is up, or the program has ended by itself, as
            // it does with a broken project.
            test::SpinUntil([&] { return !process.Running() || !test::TopLevelsOf(process.Pid()).empty(); }, 15000);
            if (process.Running())
                process.Terminate();
            EXPECT_TRUE(process.WaitExit(15000));
            run.exitCode = process.ExitCode();
            run.errors = process.Stderr();
        }
        // The kernel queues events, so reading them after the exit loses nothing and takes in the
        // removal made during the clean-up.
        run.events = ReadEvents(watch);
        ::close(watch);
        return run;
    }
    fs::path Pack(const fs::path& project)
    {
        const fs::path out = scratch.path() / "browser";
        EXPECT_EQ(RunCommand({ FABRIKOR_PACK_SCRIPT, project.string(), out.string(), FABRIKOR_PROGRAM }, nullptr, nullptr), 0);
        return out;
    }
    // Puts the bytes into the section without the pack script, so a payload can be something that
    // is not a project archive at all.
    fs::path EmbedBytes(const std::string& payload)
    {
        const fs::path bin = scratch.write("payload.bin", payload);
        const fs::path out = scratch.path() / "broken";
        EXPECT_EQ(RunCommand({ "objcopy", "--add-section", "WYVTRESOR=" + bin.string(), "--set-section-flags",
                               "WYVTRESOR=noload,readonly", FABRIKOR_PROGRAM, out.string() }, nullptr, nullptr), 0);
        return out;
    }
    // One file for each place a project can have them, with a folder inside a folder under
    // Additional so that the nesting is deeper than one level. The contents are a few bytes long
    // and differ, so files that were swapped would show when compared.
    fs::path SampleProject()
    {
        scratch.write("project/Config.WYV", "[Main]\nDesigner=none\nObject=MainDialog\nWidth=200\nHeight=100\nend\n");
        scratch.write("project/Graphics/skin.bmp", "BM");
        scratch.write("project/Sounds/click.wav", "RIFF");
        scratch.write("project/Additional/pages/index.html", "<p>");
        scratch.write("project/Additional/pages/css/site.css", "p{}");
        scratch.write("project/Additional/readme.txt", "r");
        scratch.write("project/start.html", "<p>start");
        return scratch.path() / "project";
    }
    bool TmpIsEmpty() const { return fs::is_empty(tmp()); }

    test::ScratchDir scratch;
};

TEST_F(EmbeddedProgramTest, APlainProgramMakesNoFolder)
{
    const fs::path project = SampleProject();
    const ProgramRun run = Start(test::InstallProgram(project, "browser"));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.events.empty());
    EXPECT_TRUE(TmpIsEmpty());
}

TEST_F(EmbeddedProgramTest, APackedProgramUnpacksIntoAFreshFolderAndRemovesIt)
{
    const fs::path browser = Pack(SampleProject());
    const ProgramRun run = Start(browser);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(run.events, ElementsAre("+WXTemp1", "-WXTemp1"));
    EXPECT_TRUE(TmpIsEmpty());

    // A plain file takes the name as well, so the next run has to move on to WXTemp2. It is
    // written before Start sets its watch and thus adds no event of its own.
    scratch.write("tmp/WXTemp1", "a file of that name");
    const ProgramRun second = Start(browser);
    EXPECT_EQ(second.exitCode, 0) << second.errors;
    EXPECT_THAT(second.events, ElementsAre("+WXTemp2", "-WXTemp2"));
    EXPECT_TRUE(fs::is_regular_file(tmp() / "WXTemp1"));
}

TEST_F(EmbeddedProgramTest, TheEmbeddedProjectHoldsTheWholeFolder)
{
    const fs::path browser = Pack(SampleProject());
    const fs::path unpacked = scratch.path() / "unpacked";
    fs::create_directory(unpacked);
    // The steps are done in this process, not by running the program, so the files are still there
    // to be compared.
    SaveProjectResource(browser.string(), (unpacked / "Data.Wyv").string());
    ExtractProject((unpacked / "Data.Wyv").string());
    for (const char* file : { "Config.WYV", "Graphics/skin.bmp", "Sounds/click.wav", "Additional/pages/index.html",
                              "Additional/pages/css/site.css", "Additional/readme.txt", "start.html" })
        EXPECT_EQ(test::ReadFileBytes(unpacked / file), test::ReadFileBytes(scratch.path() / "project" / file)) << file;
    EXPECT_FALSE(fs::exists(unpacked / "Additional/pages.x"));
}

TEST_F(EmbeddedProgramTest, BrokenProjectsEndTheProgramAndLeaveNothing)
{
    // A sound archive without gfx.x, the one inner archive a project must have. It fails later
    // than the first payload, which cannot be read as an archive at all.
    test::ArchiveWriter noImages;
    noImages.Add("Config.WYV", "[Main]");
    struct Case {
        std::string payload;
        const char* error;
    } cases[] = {
        { std::string(5000, '\x17'), "The archive file appears to be corrupted" },
        { noImages.Build(), "Archive file not found" },
    };
    for (const Case& c : cases) {
        const ProgramRun run = Start(EmbedBytes(c.payload));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.errors, HasSubstr(c.error));
        // The folder was made although the run failed, and the failing program still removed it.
        EXPECT_THAT(run.events, ElementsAre("+WXTemp1", "-WXTemp1"));
        EXPECT_TRUE(TmpIsEmpty());
    }
}

// SIGTERM or SIGINT once the folder exists: the unpacking stops, the folder goes, and the
// program ends by the signal, as it would have without a project.
TEST_F(EmbeddedProgramTest, ASignalDuringTheUnpackingRemovesTheFolder)
{
    const fs::path project = SampleProject();
    // 256u << 20 is 268,435,456 bytes, which keeps the unpacking busy long enough for the signal
    // to arrive in the middle of it. The stream is a temporary, so the file is closed by the end
    // of the statement, before Pack reads it.
    std::ofstream(project / "Additional" / "big.bin", std::ios::binary) << std::string(256u << 20, '\0');
    const fs::path browser = Pack(project);
    for (const int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signal);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(watch, tmp().c_str(), IN_CREATE);
        test::ProgramRun process(browser, {}, { { "TMPDIR", tmp().string() } });
        std::vector<std::string> events;
        test::SpinUntil([&] {
            // ReadEvents empties the queue, so what each poll finds has to be collected or the
            // next poll would lose it.
            for (const std::string& e : ReadEvents(watch))
                events.push_back(e);
            return !events.empty() || !process.Running();
        }, 15000);
        ::close(watch);
        // Without the folder the signal would prove nothing, so the test stops here. This also
        // catches a program that ended before making one.
        ASSERT_THAT(events, ElementsAre("+WXTemp1"));
        ::kill(process.Pid(), signal);
        EXPECT_TRUE(process.WaitExit(15000));
        EXPECT_EQ(process.ExitCode(), -1) << "ended by the signal";
        // Inside, the interruption travels as an exception with the text "The extraction was
        // interrupted"; it must not come out as an error message.
        EXPECT_THAT(process.Stderr(), testing::Not(HasSubstr("interrupted")));
        EXPECT_TRUE(TmpIsEmpty());
    }
}

// The unpacking runs while GTK starts: a program that cannot open its display stops it and
// leaves nothing behind.
TEST_F(EmbeddedProgramTest, AProgramWithoutADisplayStopsItsUnpackingAndLeavesNothing)
{
    const fs::path project = SampleProject();
    std::ofstream(project / "Additional" / "big.bin", std::ios::binary) << std::string(256u << 20, '\0');
    const fs::path browser = Pack(project);
    test::ProgramRun process(browser, {}, { { "TMPDIR", tmp().string() }, { "DISPLAY", ":9876" } });
    ASSERT_TRUE(process.WaitExit(15000));
    EXPECT_EQ(process.ExitCode(), 1);
    EXPECT_THAT(process.Stderr(), HasSubstr("Cannot open the display"));
    EXPECT_TRUE(TmpIsEmpty());
}

// The folder's path is absolute whatever TMPDIR says: the error names the saved project by it.
TEST_F(EmbeddedProgramTest, ARelativeTmpdirGivesAnAbsoluteFolder)
{
    test::ArchiveWriter selfOverwriting;
    selfOverwriting.Add("Config.WYV", "[Main]").Add("Data.Wyv", "clobber");
    const fs::path program = EmbedBytes(selfOverwriting.Build());
    char** env = g_environ_setenv(g_get_environ(), "TMPDIR", "tmp", TRUE);
    env = g_environ_setenv(env, "WYV_NO_ERROR_DIALOG", "1", TRUE);
    std::string errors;
    EXPECT_EQ(RunCommand({ program.string() }, env, &errors, scratch.path().c_str()), 1);
    g_strfreev(env);
    EXPECT_THAT(errors, HasSubstr("would overwrite the archive it comes from: " + (tmp() / "WXTemp1" / "Data.Wyv").string()));
    EXPECT_TRUE(TmpIsEmpty());
}

// True once the process is stopped (by SIGSTOP); false when it did not stop in time.
bool WaitUntilStopped(int pid, int timeoutMs)
{
    const gint64 end = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    while (g_get_monotonic_time() < end) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T')
            return true;
        g_usleep(2000);
    }
    return false;
}

// SIGTERM after the unpacking, while the main window is being made, before the main loop
// runs: the window closes as soon as the loop turns, as it would have then, and the folder
// goes. The program is stopped at that moment by a preloaded shim.
TEST_F(EmbeddedProgramTest, ASignalBeforeTheLoopClosesTheWindowAtItsFirstTurn)
{
    const fs::path browser = Pack(SampleProject());
    const char* asan = std::getenv("ASAN_OPTIONS");
    test::ProgramRun process(browser, {},
                             { { "TMPDIR", tmp().string() },
                               { "LD_PRELOAD", FABRIKOR_STOP_SHIM },
                               { "FABRIKOR_STOP_WHEN_EXISTS", (tmp() / "WXTemp1" / "Config.WYV").string() },
                               { "ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0" } });
    ASSERT_TRUE(WaitUntilStopped(process.Pid(), 15000)) << process.Stderr();
    EXPECT_TRUE(fs::exists(tmp() / "WXTemp1" / "Graphics" / "skin.bmp")) << "the unpacking is over";
    EXPECT_TRUE(test::TopLevelsOf(process.Pid()).empty()) << "no window is up yet";
    ::kill(process.Pid(), SIGTERM);
    ::kill(process.Pid(), SIGCONT);
    EXPECT_TRUE(process.WaitExit(15000)) << "the signal is not forgotten";
    EXPECT_EQ(process.ExitCode(), 0) << process.Stderr();
    EXPECT_TRUE(TmpIsEmpty());
}

// A second signal while the temporary folder is deleted at exit: the deletion goes on to its
// end, and then the program ends by that signal.
TEST_F(EmbeddedProgramTest, ASignalDuringTheDeletionAtExitWaitsForIt)
{
    const fs::path project = SampleProject();
    for (int i = 0; i < 20000; ++i)
        scratch.write("project/f" + std::to_string(i) + ".txt", "f");
    const fs::path browser = Pack(project);
    test::ProgramRun process(browser, {}, { { "TMPDIR", tmp().string() } });
    ASSERT_TRUE(test::SpinUntil([&] { return !process.Running() || !test::TopLevelsOf(process.Pid()).empty(); }, 15000));
    ASSERT_TRUE(process.Running()) << process.Stderr();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, (tmp() / "WXTemp1").c_str(), IN_DELETE);
    process.Terminate();
    // At the first entry to go, nearly all the others are still there.
    EXPECT_TRUE(WaitForEventOn(watch, "", 15000));
    ::kill(process.Pid(), SIGTERM);
    ::close(watch);
    EXPECT_TRUE(process.WaitExit(15000));
    EXPECT_EQ(process.ExitCode(), -1) << "ended by the signal";
    EXPECT_TRUE(TmpIsEmpty());
}

TEST_F(EmbeddedProgramTest, ThePackerRefusesWhatCannotBeUnpacked)
{
    scratch.write("bad/Config.WYV", "c");
    scratch.write("bad/Graphics/sub/x.bmp", "x");
    std::string errors;
    EXPECT_EQ(RunCommand({ FABRIKOR_PACK_SCRIPT, (scratch.path() / "bad").string(), (scratch.path() / "o").string(),
                           FABRIKOR_PROGRAM }, nullptr, &errors), 1);
    EXPECT_THAT(errors, HasSubstr("Graphics/ may hold no subfolders"));
    // A refusal leaves no half-made program behind.
    EXPECT_FALSE(fs::exists(scratch.path() / "o"));
}

}
}
