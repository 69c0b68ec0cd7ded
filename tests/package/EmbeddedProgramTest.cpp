// The real program carrying a project: packed by scripts/pack-project, run with its own
// temporary folder, watched through inotify while it unpacks and cleans up.
#include "package/ProjectUnpack.h"
#include "support/ArchiveWriter.h"
#include "support/GtkTestUtils.h"
#include "support/ProgramRun.h"
#include "support/ScratchDir.h"

#include <csignal>
#include <fstream>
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

class EmbeddedProgramTest : public testing::Test {
protected:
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
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(watch, tmp().c_str(), IN_CREATE | IN_DELETE);
        {
            test::ProgramRun process(program, {}, { { "TMPDIR", tmp().string() } });
            test::SpinUntil([&] { return !process.Running() || !test::TopLevelsOf(process.Pid()).empty(); }, 15000);
            if (process.Running())
                process.Terminate();
            EXPECT_TRUE(process.WaitExit(15000));
            run.exitCode = process.ExitCode();
            run.errors = process.Stderr();
        }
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
    fs::path EmbedBytes(const std::string& payload)
    {
        const fs::path bin = scratch.write("payload.bin", payload);
        const fs::path out = scratch.path() / "broken";
        EXPECT_EQ(RunCommand({ "objcopy", "--add-section", "WYVTRESOR=" + bin.string(), "--set-section-flags",
                               "WYVTRESOR=noload,readonly", FABRIKOR_PROGRAM, out.string() }, nullptr, nullptr), 0);
        return out;
    }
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
    SaveProjectResource(browser.string(), (unpacked / "Data.Wyv").string());
    ExtractProject((unpacked / "Data.Wyv").string());
    for (const char* file : { "Config.WYV", "Graphics/skin.bmp", "Sounds/click.wav", "Additional/pages/index.html",
                              "Additional/pages/css/site.css", "Additional/readme.txt", "start.html" })
        EXPECT_EQ(test::ReadFileBytes(unpacked / file), test::ReadFileBytes(scratch.path() / "project" / file)) << file;
    EXPECT_FALSE(fs::exists(unpacked / "Additional/pages.x"));
}

TEST_F(EmbeddedProgramTest, BrokenProjectsEndTheProgramAndLeaveNothing)
{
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
        EXPECT_THAT(run.events, ElementsAre("+WXTemp1", "-WXTemp1"));
        EXPECT_TRUE(TmpIsEmpty());
    }
}

// SIGTERM or SIGINT once the folder exists: the unpacking stops, the folder goes, and the
// program ends by the signal, as it would have without a project.
TEST_F(EmbeddedProgramTest, ASignalDuringTheUnpackingRemovesTheFolder)
{
    const fs::path project = SampleProject();
    std::ofstream(project / "Additional" / "big.bin", std::ios::binary) << std::string(256u << 20, '\0');
    const fs::path browser = Pack(project);
    for (const int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signal);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(watch, tmp().c_str(), IN_CREATE);
        test::ProgramRun process(browser, {}, { { "TMPDIR", tmp().string() } });
        std::vector<std::string> events;
        test::SpinUntil([&] {
            for (const std::string& e : ReadEvents(watch))
                events.push_back(e);
            return !events.empty() || !process.Running();
        }, 15000);
        ::close(watch);
        ASSERT_THAT(events, ElementsAre("+WXTemp1"));
        ::kill(process.Pid(), signal);
        EXPECT_TRUE(process.WaitExit(15000));
        EXPECT_EQ(process.ExitCode(), -1) << "ended by the signal";
        EXPECT_THAT(process.Stderr(), testing::Not(HasSubstr("interrupted")));
        EXPECT_TRUE(TmpIsEmpty());
    }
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

TEST_F(EmbeddedProgramTest, ThePackerRefusesWhatCannotBeUnpacked)
{
    scratch.write("bad/Config.WYV", "c");
    scratch.write("bad/Graphics/sub/x.bmp", "x");
    std::string errors;
    EXPECT_EQ(RunCommand({ FABRIKOR_PACK_SCRIPT, (scratch.path() / "bad").string(), (scratch.path() / "o").string(),
                           FABRIKOR_PROGRAM }, nullptr, &errors), 1);
    EXPECT_THAT(errors, HasSubstr("Graphics/ may hold no subfolders"));
    EXPECT_FALSE(fs::exists(scratch.path() / "o"));
}

}
}
