// Starting programs and opening documents: the shell's "open" decisions against a recording
// desktop, and a real program started with an argument vector and a working folder.
#include "platform/Shell.h"
#include "support/GtkTestUtils.h"
#include "support/RecordingDesktop.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fab::test {
namespace {

// Puts the interpreter line before the body and sets mode 0755, since the file must be executable
// to be started as a program.
std::filesystem::path WriteScript(const ScratchDir& dir, const std::string& name, const std::string& body)
{
    auto path = dir.write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

TEST(SplitArguments, SplitsAtBlanksAndQuotesOnlyWithoutExpanding)
{
    struct Case {
        const char* text;
        std::vector<std::string> args;
    };
    // A backslash is an ordinary character and never escapes a quote. In the case with My Docs,
    // the quote after the backslash closes the first argument; then a backslash, an opening quote
    // and q give "\q". Quotes inside a word join its parts, an empty pair gives an empty argument,
    // and an unclosed quote runs to the end.
    for (const Case& c : std::vector<Case>{{"", {}},
                                           {"   ", {}},
                                           {"a b", {"a", "b"}},
                                           {"\"two words\" x", {"two words", "x"}},
                                           {"$HOME `id` $(id) ; | &", {"$HOME", "`id`", "$(id)", ";", "|", "&"}},
                                           {"/p *.txt", {"/p", "*.txt"}},
                                           {"C:\\Docs\\a.txt \\\\server\\x\\", {"C:\\Docs\\a.txt", "\\\\server\\x\\"}},
                                           {"\"C:\\My Docs\\\" \\\"q", {"C:\\My Docs\\", "\\q"}},
                                           {"a\"b c\"d \"\" e", {"ab cd", "", "e"}},
                                           {"\"runs to the end", {"runs to the end"}}})
        EXPECT_EQ(SplitArguments(c.text), c.args) << c.text;
}

TEST(ArgumentPath, ReadsBackslashesAsSlashesOnlyInNamesOfFiles)
{
    ScratchDir dir;
    dir.write("Docs/Manual.txt", "text");
    const std::string base = dir.path().string();
    struct Case {
        std::string argument;
        std::string expected;
    };
    // An argument is rewritten when it leads to a file or, like new.log, to a new name in an
    // existing folder. A relative name comes back joined to the base. The last three lead to no
    // such place and keep their backslashes, "\d" even though the root folder exists.
    for (const Case& c : std::vector<Case>{
             {base + "\\Docs\\Manual.txt", base + "/Docs/Manual.txt"},
             {base + "\\docs\\MANUAL.TXT", base + "/Docs/Manual.txt"},
             {"Docs\\Manual.txt", base + "/Docs/Manual.txt"},
             {base + "\\Docs\\new.log", base + "/Docs/new.log"},
             {base + "/Docs/Manual.txt", base + "/Docs/Manual.txt"},
             {"no\\such\\file", "no\\such\\file"},
             {"\\d", "\\d"},
             {"a\\nb", "a\\nb"}})
        EXPECT_EQ(ArgumentPath(c.argument, base), c.expected) << c.argument;
}

TEST(ShellOpen, ProgramsStartAndDocumentsOpen)
{
    ScratchDir dir;
    auto program = WriteScript(dir, "bin/tool", "exit 0\n");
    auto document = dir.write("bin/readme.txt", "text");
    RecordingDesktop desktop;

    // The desktop records the launch instead of making it, so the split arguments and the folder
    // can be compared.
    desktop.ShellOpen(program.string(), "one \"two three\"", (dir.path() / "bin").string());
    ASSERT_EQ(desktop.Launches.size(), 1u);
    EXPECT_EQ(desktop.Launches[0].Program, program.string());
    EXPECT_EQ(desktop.Launches[0].Arguments, (std::vector<std::string>{"one", "two three"}));
    EXPECT_EQ(desktop.Launches[0].WorkingDir, (dir.path() / "bin").string());

    // A bare name is found in the working folder, without regard to case.
    desktop.ShellOpen("TOOL", "", (dir.path() / "bin").string());
    ASSERT_EQ(desktop.Launches.size(), 2u);
    EXPECT_EQ(desktop.Launches[1].Program, program.string());
    EXPECT_TRUE(desktop.Launches[1].Arguments.empty());

    // A file that is no program goes to Opened as a full path, and its argument text is dropped.
    // Addresses with a scheme go there unchanged.
    desktop.ShellOpen("readme.txt", "ignored", (dir.path() / "bin").string());
    desktop.ShellOpen("http://example.org/", "", "");
    desktop.ShellOpen("mailto:someone@example.org", "", "");
    EXPECT_EQ(desktop.Opened, (std::vector<std::string>{document.string(), "http://example.org/", "mailto:someone@example.org"}));

    // A name on the search path starts from there.
    desktop.ShellOpen("true", "", "");
    // Only the last five characters are compared, because the folder that holds this program
    // differs between systems.
    EXPECT_EQ(desktop.Launches.back().Program.substr(desktop.Launches.back().Program.size() - 5), "/true");

    EXPECT_THROW(desktop.ShellOpen("   ", "", ""), std::runtime_error);
    EXPECT_THROW(desktop.ShellOpen("no-such-program-here", "", dir.path().string()), std::runtime_error);
    // The three are the tool twice and "true"; the two refused calls added nothing.
    EXPECT_EQ(desktop.Launches.size(), 3u);
}

TEST(ShellDesktop, StartsARealProgramWithArgumentsAndWorkingFolder)
{
    ScratchDir dir;
    auto out = dir.path() / "out.txt";
    // The script writes its working folder first, then each argument in brackets on a line of its
    // own, which shows where one argument ends and the next begins.
    auto program = WriteScript(dir, "prog/write",
                               "pwd > \"" + out.string() + "\"\nfor a in \"$@\"; do echo \"[$a]\" >> \"" + out.string() + "\"; done\n");
    std::filesystem::create_directories(dir.path() / "work");
    TShellDesktop desktop;
    // The arguments go to the program as a vector with no shell between. A shell would run the
    // touch command and leave a file in the work folder.
    desktop.LaunchProgram(program.string(), {"plain", "with blank", "$(touch injected)", ";id"},
                          (dir.path() / "work").string());
    // The launch does not wait for the program to end, so the test waits for the last argument's
    // line before it compares the whole file.
    ASSERT_TRUE(SpinUntil([&] { return ReadFileBytes(out).find("[;id]") != std::string::npos; }));
    EXPECT_EQ(ReadFileBytes(out), (dir.path() / "work").string() + "\n[plain]\n[with blank]\n[$(touch injected)]\n[;id]\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "work" / "injected"));
    EXPECT_THROW(desktop.LaunchProgram((dir.path() / "missing").string(), {}, ""), std::runtime_error);
}

TEST(ShellDesktop, AProgramGetsThePathsOfItsArgumentsWrittenWithBackslashes)
{
    ScratchDir dir;
    dir.write("Docs/Manual.txt", "text");
    auto out = dir.path() / "out.txt";
    // printf with %s writes the text as it is, whereas echo in some shells would turn the "\b" of
    // the last argument into a control character.
    WriteScript(dir, "Tools/prog", "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"" + out.string() + "\"; done\n");
    const std::string base = dir.path().string();
    TShellDesktop desktop;
    // Splitting comes first and path reading second, for each argument by itself: the manual
    // exists and gets slashes, while "a\b" names nothing and stays.
    desktop.ShellOpen("prog", base + "\\Docs\\Manual.txt \"two words\" a\\b", base + "/Tools");
    ASSERT_TRUE(SpinUntil([&] { return ReadFileBytes(out).find("[a\\b]") != std::string::npos; }));
    EXPECT_EQ(ReadFileBytes(out), "[" + base + "/Docs/Manual.txt]\n[two words]\n[a\\b]\n");
}

}
}
