// Unpacking a project archive, the temporary folder and its deletion, the ELF resource.
#include "package/ProjectUnpack.h"
#include "package/TempFolder.h"
#include "package/ZLIBArchive.h"
#include "platform/ProcessFolders.h"
#include "support/ArchiveWriter.h"
#include "support/FolderContents.h"
#include "support/ScratchDir.h"

#include <glib.h>
#include <map>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fab {
namespace {

namespace fs = std::filesystem;
using test::ArchiveWriter;
using test::ReadFileBytes;

std::string Archive(std::initializer_list<std::pair<const char*, std::string>> files)
{
    ArchiveWriter w;
    for (const auto& [name, data] : files)
        w.Add(name, data);
    return w.Build();
}

// Turns an exception into its text, so that a call which wrongly succeeds shows up as "no error"
// in the comparison. Tests that accept whatever failure text comes compare for inequality with
// that string.
std::string ErrorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

class ProjectUnpackTest : public testing::Test {
protected:
    // Each call in one test writes the same file, so a later project replaces the earlier one.
    std::string Saved(const std::string& project) { return scratch.write("Data.Wyv", project).string(); }
    fs::path At(const std::string& relative) const { return scratch.path() / relative; }
    test::ScratchDir scratch;
};

TEST_F(ProjectUnpackTest, AWholeProjectUnpacksBesideTheSavedArchive)
{
    // With the lines below, this gives the chain Additional.x, pages.x, more.X, deep.txt, which
    // ends up as Additional/pages/more/deep.txt.
    const std::string pages = Archive({ { "index.html", "<p>index" }, { "more.X", Archive({ { "deep.txt", "deep" } }) } });
    // Inner archives stored raw and compressed, at every level.
    ArchiveWriter additional;
    additional.Add("pages.x", pages, true).Add("notes.txt", "n").Add("media.x", Archive({ { "clip.bin", "clip" } }));
    ArchiveWriter project;
    project.Add("Config.WYV", "[Main]")
        .Add("gfx.x", Archive({ { "skin.bmp", "BM" } }))
        .Add("snd.x", Archive({ { "click.wav", "RIFF" } }), true)
        .Add("Additional.x", additional.Build(), true)
        .Add("extra.txt", "beside");
    const std::string saved = Saved(project.Build());
    ExtractProject(saved);

    EXPECT_EQ(ReadFileBytes(At("Config.WYV")), "[Main]");
    EXPECT_EQ(ReadFileBytes(At("extra.txt")), "beside");
    EXPECT_EQ(ReadFileBytes(At("Graphics/skin.bmp")), "BM");
    EXPECT_EQ(ReadFileBytes(At("Sounds/click.wav")), "RIFF");
    EXPECT_EQ(ReadFileBytes(At("Additional/notes.txt")), "n");
    EXPECT_EQ(ReadFileBytes(At("Additional/pages/index.html")), "<p>index");
    EXPECT_EQ(ReadFileBytes(At("Additional/pages/more/deep.txt")), "deep") << "capital .X is unpacked too";
    EXPECT_EQ(ReadFileBytes(At("Additional/media/clip.bin")), "clip");
    // Inner archives are removed once unpacked, while the saved project itself has to stay.
    for (const char* gone : { "gfx.x", "snd.x", "Additional.x", "Additional/pages.x", "Additional/pages/more.X", "Additional/media.x" })
        EXPECT_FALSE(fs::exists(At(gone))) << gone;
    EXPECT_TRUE(fs::exists(saved));
}

TEST_F(ProjectUnpackTest, OnlyTheImagesAreRequired)
{
    ExtractProject(Saved(Archive({ { "Config.WYV", "c" }, { "gfx.x", Archive({ { "a.bmp", "a" } }) } })));
    EXPECT_TRUE(fs::is_regular_file(At("Graphics/a.bmp")));
    EXPECT_FALSE(fs::exists(At("gfx.x")));
    EXPECT_FALSE(fs::exists(At("Sounds")));
    EXPECT_FALSE(fs::exists(At("Additional")));

    // A second folder is needed because the first already holds a Graphics folder and a
    // description from the successful run.
    test::ScratchDir other;
    const std::string saved = other.write("Data.Wyv", Archive({ { "Config.WYV", "c" } })).string();
    EXPECT_EQ(ErrorOf([&] { ExtractProject(saved); }), "Archive file not found");
    EXPECT_EQ(ReadFileBytes(other.path() / "Config.WYV"), "c") << "what was unpacked stays for the clean-up";
}

TEST_F(ProjectUnpackTest, NestedArchivesThatCannotBeUnpacked)
{
    // A folder whose name ends in .x is already in the target. The archive itself is empty, so the
    // error shows that nested archives are looked for among what lies in the folder, not only
    // among the entries just extracted.
    fs::create_directories(At("Additional/folder.x"));
    EXPECT_EQ(ErrorOf([&] { ExtractNestedArchive(scratch.write("Additional.x", Archive({})).string()); }),
              "Archive file not found");

    // "...x" would unpack into the folder above its own.
    test::ScratchDir climb;
    // Without its ".x" the name is "..", so the target would be Additional/.., which is the folder
    // checked for "evil" below.
    const std::string outer = climb.write("Additional.x", Archive({ { "...x", Archive({ { "evil", "e" } }) } })).string();
    EXPECT_EQ(ErrorOf([&] { ExtractNestedArchive(outer); }), "Unable to create destination path");
    EXPECT_FALSE(fs::exists(climb.path() / "evil"));
}

// Inner archives are unpacked straight after their archive; each failure has the text it has
// for an archive read from its own file.
TEST_F(ProjectUnpackTest, BrokenInnerArchivesFailWithTheReadersTexts)
{
    // The bad name is the first entry of the inner archive, so the expected text says File (0):
    // the number counts within the archive that failed, not within the project.
    ArchiveWriter climbing;
    climbing.Add("..", "evil");
    const struct {
        const char* what;
        // Archive({}) is a valid archive with no entries. It fills the place that a row does not
        // test, so the error can come only from the other one.
        std::string gfx;
        std::string additional;
        const char* error;
    } cases[] = {
        { "images not an archive", std::string(100, 'g'), Archive({}), "The archive file appears to be corrupted" },
        { "nested not an archive", Archive({}), Archive({ { "pages.x", std::string(100, 'p') } }),
          "The archive file appears to be corrupted" },
        { "nested name climbs", Archive({}), Archive({ { "pages.x", climbing.Build() } }), "File (0) is corrupt" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each row keeps files left by one failure from affecting the next.
        test::ScratchDir folder;
        const std::string saved = folder.write("Data.Wyv", Archive({ { "gfx.x", c.gfx }, { "Additional.x", c.additional } })).string();
        EXPECT_EQ(ErrorOf([&] { ExtractProject(saved); }), c.error);
        EXPECT_FALSE(fs::exists(folder.path() / "evil"));
        EXPECT_FALSE(fs::exists(folder.path() / "Additional" / "evil"));
    }
}

// The folder is made even though no entry asks for it, and the archive is still deleted.
TEST_F(ProjectUnpackTest, AnEmptyNestedArchiveLeavesItsFolder)
{
    ExtractNestedArchive(scratch.write("Additional.x", Archive({ { "Help.x", Archive({}) } })).string());
    EXPECT_TRUE(fs::is_directory(At("Additional/Help")));
    EXPECT_TRUE(fs::is_empty(At("Additional/Help")));
    EXPECT_FALSE(fs::exists(At("Additional/Help.x")));
}

TEST_F(ProjectUnpackTest, AnEntryNamedLikeTheSavedArchiveIsRefused)
{
    const std::string project = Archive({ { "Config.WYV", "c" }, { "Data.Wyv", "clobber" }, { "gfx.x", Archive({}) } });
    const std::string saved = Saved(project);
    EXPECT_EQ(ErrorOf([&] { ExtractProject(saved); }), "File (1) would overwrite the archive it comes from: " + saved);
    // The whole file is compared, since the entry would have written over the very archive being
    // read.
    EXPECT_EQ(ReadFileBytes(saved), project);
}

// Asked between blocks, the check ends the unpacking where it stands: no later archive is
// unpacked once it has answered true.
TEST_F(ProjectUnpackTest, AnInterruptionStopsTheUnpacking)
{
    const std::string project = Archive({ { "Config.WYV", std::string(40000, 'c') },
                                          { "gfx.x", Archive({ { "skin.bmp", std::string(40000, 'g') } }) },
                                          { "snd.x", Archive({ { "click.wav", "RIFF" } }) } });
    const struct {
        // The check answers true as soon as this file exists; the other path is the folder that
        // the next archive would create.
        const char* once;
        const char* never;
    } moments[] = { { "Config.WYV", "Graphics" }, { "Graphics/skin.bmp", "Sounds" } };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.once);
        // Both rows share one folder. A Graphics folder left from an earlier run would fail the
        // first row or make the second row's check true from the start.
        fs::remove_all(At("Graphics"));
        const std::string saved = Saved(project);
        try {
            ExtractProject(saved, kDefaultExtractLimit, [&] { return fs::exists(At(moment.once)); });
            ADD_FAILURE() << "no error";
        } catch (const EExtractInterrupted& e) {
            EXPECT_EQ(std::string(e.what()), "The extraction was interrupted");
        }
        EXPECT_TRUE(fs::exists(At(moment.once)));
        EXPECT_FALSE(fs::exists(At(moment.never)));
    }
}

TEST_F(ProjectUnpackTest, NestingStopsAtSixteenLevels)
{
    // Counts the archives in the chain: nested(1) holds only the leaf, and each pass of the loop
    // wraps it once more.
    const auto nested = [](int levels) {
        std::string inner = Archive({ { "leaf.txt", "leaf" } });
        for (int i = 1; i < levels; ++i)
            inner = Archive({ { "n.x", inner } });
        return inner;
    };
    ExtractNestedArchive(scratch.write("ok/Additional.x", nested(16)).string());
    std::string deepest = "ok/Additional";
    // Sixteen archives give fifteen "n" folders, because the outermost one unpacks into
    // Additional.
    for (int i = 1; i < 16; ++i)
        deepest += "/n";
    EXPECT_EQ(ReadFileBytes(At(deepest + "/leaf.txt")), "leaf");

    // One archive more than the deepest chain allowed.
    EXPECT_EQ(ErrorOf([&] { ExtractNestedArchive(scratch.write("deep/Additional.x", nested(17)).string()); }),
              "Archives are nested more than 16 deep");
}

TEST_F(ProjectUnpackTest, TempFolderTakesTheSmallestFreeName)
{
    // With 1 and 3 taken, the gap at 2 has to be used rather than the number after the highest.
    fs::create_directory(At("WXTemp1"));
    fs::create_directory(At("WXTemp3"));
    EXPECT_EQ(CreateTempFolderIn(scratch.path().string()), At("WXTemp2").string());
    scratch.write("WXTemp4", "a file, not a folder");
    // The link points to nothing, so a test that follows it reports the name as free although
    // mkdir would fail on it. With 1 to 5 all taken, 6 is next.
    fs::create_symlink(At("nowhere"), At("WXTemp5"));
    EXPECT_EQ(CreateTempFolderIn(scratch.path().string() + "/"), At("WXTemp6").string());
    // Only the owner may have access, and the owner has all of it.
    EXPECT_EQ(fs::status(At("WXTemp6")).permissions() & fs::perms::all, fs::perms::owner_all);

    // A missing parent must end in an error, not in an endless search for a free number.
    EXPECT_NE(ErrorOf([&] { CreateTempFolderIn(At("missing/below").string()); }), "no error");
}

TEST_F(ProjectUnpackTest, DeleteFolderRemovesEverythingAndNoLinkTarget)
{
    scratch.write("keep/precious", "p");
    scratch.write("tmp/a/b/file", "f");
    scratch.write("tmp/readonly", "r");
    fs::permissions(At("tmp/readonly"), fs::perms::owner_read);
    // Without write permission on the folder, an ordinary user cannot remove the file in it until
    // the mode is changed.
    fs::permissions(At("tmp/a/b"), fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory_symlink(At("keep"), At("tmp/a/link"));
    fs::create_symlink(At("keep/precious"), At("tmp/filelink"));

    // The substr cuts the final slash, so the call gets the same text as At("tmp").
    DeleteFolder(At("tmp/").string().substr(0, At("tmp").string().size()));
    // symlink_status looks at the entry itself, so a link left under this name would be noticed
    // too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(At("tmp"))));
    EXPECT_EQ(ReadFileBytes(At("keep/precious")), "p");

    fs::create_directory_symlink(At("keep"), At("alias"));
    DeleteFolder(At("alias").string());
    EXPECT_TRUE(fs::exists(At("keep/precious"))) << "a link to a folder is not a folder to delete";
    // A folder that does not exist is not an error.
    DeleteFolder(At("nothing-here").string());
}

// Root deletes through any permission bits, so a root test runs the deletion as an ordinary
// user, who owns the folder as a user who unpacked it would.
TEST_F(ProjectUnpackTest, WriteProtectedFoldersAreDeletedToo)
{
    scratch.write("home/WXTemp1/locked/file", "f");
    scratch.write("home/WXTemp1/locked/inner/file", "f");
    scratch.write("home/WXTemp1/readonly", "r");
    const bool root = ::geteuid() == 0;
    constexpr uid_t user = 65534;
    if (root) {
        for (const auto& entry : fs::recursive_directory_iterator(At("home")))
            ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0);
        // The iterator above visits what lies below home but not home itself.
        ASSERT_EQ(::lchown(At("home").c_str(), user, user), 0);
    }
    fs::permissions(At("home/WXTemp1/readonly"), fs::perms::owner_read);
    fs::permissions(At("home/WXTemp1/locked/inner"), fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(At("home/WXTemp1/locked"), fs::perms::owner_read | fs::perms::owner_exec);

    // Giving up root cannot be undone, so it happens in a child process; the parent keeps its
    // rights for the remaining checks.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Done before the rights are dropped, because the ordinary user may be unable to search
        // the folders above. The deletion then uses a name relative to this folder.
        if (::chdir(At("home").c_str()) != 0)
            ::_exit(2);
        // The user id goes last: once it is changed, the process may no longer change its groups.
        // The child leaves through _exit, so it runs none of the exit handlers inherited from the
        // test program. Code 1 means the deletion threw, 2 that chdir failed, 3 that dropping the
        // rights failed.
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
            ::_exit(3);
        try {
            DeleteFolder("WXTemp1");
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFEXITED comes first because the exit code means nothing for a child killed by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_FALSE(fs::exists(At("home/WXTemp1")));
}

TEST_F(ProjectUnpackTest, AFailedDeletionNamesTheFolder)
{
    // Entries of /proc cannot be removed, by anyone.
    EXPECT_EQ(ErrorOf([] { DeleteFolder("/proc/self/fdinfo"); }), "Aborted deleting Directory: /proc/self/fdinfofile: ");
}

TEST_F(ProjectUnpackTest, FinalizationDeletesTheTempFolderAndClearsBoth)
{
    // These two are shared by the whole process, so a value left set would reach other tests. The
    // scratch folder is empty, which makes the new name WXTemp1, as used below.
    TempFolder = CreateTempFolderIn(scratch.path().string());
    BaseDir = TempFolder + "/";
    scratch.write("WXTemp1/Graphics/x.bmp", "x");
    FinalizeProjectFolders();
    EXPECT_FALSE(fs::exists(At("WXTemp1")));
    EXPECT_TRUE(TempFolder.empty());
    EXPECT_TRUE(BaseDir.empty());
    // With both names empty, a second call must do nothing and must not throw.
    FinalizeProjectFolders();
}

class ProjectResourceTest : public testing::Test {
protected:
    // A copy of a real program with the file embedded as the project section.
    fs::path Embed(const std::string& payload)
    {
        const fs::path bin = scratch.write("project.bin", payload);
        // The counter gives each program its own file, so one test can embed several payloads.
        const fs::path out = scratch.path() / ("program" + std::to_string(++count));
        // The section is marked noload, so it is not mapped when the program runs and has to be
        // read from the file. The command needs objcopy on the path.
        const std::string command = "objcopy --add-section WYVTRESOR=" + bin.string()
            + " --set-section-flags WYVTRESOR=noload,readonly /bin/true " + out.string();
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }
    test::ScratchDir scratch;
    int count = 0;
};

TEST_F(ProjectResourceTest, FindsAndSavesTheSection)
{
    std::string payload;
    // 31 is odd, so the values run through all 256 bytes, NUL included, before repeating; text
    // handling anywhere on the way would damage the copy.
    for (int i = 0; i < 200000; ++i)
        payload += static_cast<char>(i * 31 % 256);
    const fs::path program = Embed(payload);
    EXPECT_TRUE(HasProjectResource(program.string()));
    SaveProjectResource(program.string(), (scratch.path() / "saved").string());
    EXPECT_EQ(ReadFileBytes(scratch.path() / "saved"), payload);

    // A program without the section, a text file, a missing file and a folder are all answered
    // with false, not with an exception.
    EXPECT_FALSE(HasProjectResource("/bin/true"));
    EXPECT_FALSE(HasProjectResource(scratch.write("text", "not an executable").string()));
    EXPECT_FALSE(HasProjectResource((scratch.path() / "missing").string()));
    EXPECT_FALSE(HasProjectResource(scratch.path().string()));
    EXPECT_NE(ErrorOf([&] { SaveProjectResource("/bin/true", (scratch.path() / "none").string()); }), "no error");
}

TEST_F(ProjectResourceTest, AnEmptySectionSavesNothing)
{
    // An existing section of length 0 still counts as a resource. Saving it makes no file, so the
    // unpacking that follows finds no archive.
    const fs::path program = Embed("");
    EXPECT_TRUE(HasProjectResource(program.string()));
    const fs::path saved = scratch.path() / "Data.Wyv";
    SaveProjectResource(program.string(), saved.string());
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_EQ(ErrorOf([&] { ExtractProject(saved.string()); }), "Archive file not found");
}

// The running program saves its project and unpacks it at once; whatever the project, it ends
// with what saving and then unpacking give: the same files, the same saved copy, the same error.
TEST_F(ProjectResourceTest, SavingWhileUnpackingGivesWhatTheTwoStepsGive)
{
    std::string large;
    // The pattern repeats every 251 bytes, which does not divide block sizes such as 4096
    // (remainder 80), so a swapped or repeated block would show.
    for (int i = 0; i < 300000; ++i)
        large += static_cast<char>(i * 131 % 251);
    struct Case {
        const char* name;
        std::string payload;
    } cases[] = {
        { "a whole project", Archive({ { "Config.WYV", "[Main]" }, { "gfx.x", Archive({ { "skin.bmp", "BM" } }) },
                                       { "Additional.x", Archive({ { "big.bin", large } }) } }) },
        { "an entry named like the saved copy", Archive({ { "Config.WYV", "c" }, { "Data.Wyv", "clobber" }, { "gfx.x", Archive({}) } }) },
        { "no images", Archive({ { "Config.WYV", "c" } }) },
        { "bytes that are no archive", std::string(5000, '\x17') },
        { "an empty section", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path program = Embed(c.payload);
        std::map<std::string, std::string> outcome[2];
        std::string error[2];
        // Way 0 saves and then unpacks, way 1 does both in one call. Each starts in a new folder
        // with the same program.
        for (int way = 0; way < 2; ++way) {
            const fs::path folder = scratch.path() / (std::string(c.name) + (way == 0 ? " in turn" : " at once"));
            fs::create_directory(folder);
            const std::string saved = (folder / "Data.Wyv").string();
            error[way] = ErrorOf([&] {
                if (way == 0) {
                    SaveProjectResource(program.string(), saved);
                    ExtractProject(saved);
                } else {
                    SaveAndExtractProject(program.string(), saved);
                }
            });
            // Taken after a failure too, so both ways must also leave the same partial result.
            outcome[way] = test::FilesBelow(folder);
            // The error names the saved copy, which lies in a folder of each way's own.
            const std::string::size_type at = error[way].find(folder.string());
            if (at != std::string::npos)
                error[way].replace(at, folder.string().size(), "<folder>");
        }
        EXPECT_EQ(error[1], error[0]);
        EXPECT_EQ(outcome[1], outcome[0]);
    }
}

}
}
