// The page-script object without a browser: how a command text is split, which addresses
// are local pages, and which calls run restricted.
#include "engine/UWebToWX.h"
#include "platform/ProcessFolders.h"
#include "support/RecordingElements.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fab::test {
namespace {

// Checks the page-script object at three levels. Plain command texts are split into target,
// command and parameter. The fixture then puts real files into a scratch folder, makes it the
// global BaseDir, and addresses are tested for leading to a page inside it. The last tests send
// whole commands and value requests through TWebToWX into a recording main window, whose log or
// returned text shows splitting, page rights and token expansion working together.
TEST(WebToWXSplitTest, SplitsAtTheFirstTwoCommasTrimsAndCutsTheRest)
{
    const struct {
        std::string Text;
        TScriptCommand Expected;
    } cases[]{
        {"Main Web,Navigate to Target,http://a/?x=1,2", {"Main Web", "Navigate to Target", "http://a/?x=1,2"}},
        {" \tMain Dialog , Set State ,\r\n Popped \n", {"Main Dialog", "Set State", "Popped"}},
        {"Main Web,Back", {"Main Web", "Back", ""}},
        {"Main Web,", {"Main Web", "", ""}},
        {"no comma at all", {"", "no comma at all", ""}},
        {",,", {"", "", ""}},
        {"", {"", "", ""}},
        {"T,C,\x01p\x1f", {"T", "C", "p"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TScriptCommand got = SplitScriptCommand(c.Text);
        EXPECT_EQ(got.Target, c.Expected.Target);
        EXPECT_EQ(got.Command, c.Expected.Command);
        EXPECT_EQ(got.Parameter, c.Expected.Parameter);
    }
}

TEST(WebToWXSplitTest, OnlyTheFirstThousandCharactersAfterTheFirstCommaCount)
{
    const std::string target(1500, 't');
    EXPECT_EQ(SplitScriptCommand(target + ",C,p").Target, target) << "the target is never cut";
    // The rest after "T," is 2002 characters long; the cut at 1000 keeps "C," and 998 of the p.
    EXPECT_EQ(SplitScriptCommand("T,C," + std::string(2000, 'p')).Parameter.size(), 998u) << "\"C,\" counts too";
    // The cut happens before the second comma is looked for. Of 1002 characters the first 1000 are
    // all c, so the comma and the p are gone and the parameter is empty.
    EXPECT_EQ(SplitScriptCommand("T," + std::string(1000, 'c') + ",p").Command, std::string(1000, 'c'))
        << "a second comma beyond the cut does not count";
    EXPECT_EQ(SplitScriptCommand("T," + std::string(1000, 'c') + ",p").Parameter, "");
    EXPECT_EQ(SplitScriptCommand(std::string(1200, 'c')).Command, std::string(1000, 'c'));
    // Characters, not bytes: a two-byte letter counts once and is never split.
    std::string umlauts;
    // 1001 letters of two bytes make 2002 bytes; 1000 letters, or 2000 bytes, must remain, where a
    // byte count would stop at 500 letters.
    for (int i = 0; i < 1001; ++i)
        umlauts += "\xC3\xA4";
    EXPECT_EQ(SplitScriptCommand("T," + umlauts).Command, umlauts.substr(0, 2000));
}

class WebToWXLimitTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir.write("page.html", "<html></html>");
        m_dir.write("sub dir/deep.html", "<html></html>");
        BaseDir = Base();
        m_main.Load({"Object=MainDialog", "end"});
    }
    // BaseDir is declared outside the fixture and outlives each test, so it is emptied here;
    // otherwise later tests would inherit this test's folder.
    void TearDown() override { BaseDir.clear(); }

    std::string Base() const { return m_dir.path().string() + "/"; }

    ScratchDir m_dir;
    TRecordingMain m_main;
};

TEST_F(WebToWXLimitTest, LocalPagesAreDecodedCanonicalPathsInsideTheBaseFolder)
{
    const std::string base = Base();
    // The folder's own name lets one case climb out with ".." and come back in; it counts as
    // inside because the resolved path decides, not the spelling.
    const std::string name = m_dir.path().filename().string();
    const struct {
        std::string Address;
        bool Local;
    } cases[]{
        {"file://" + base + "page.html", true},
        {"FILE://" + base + "page.html#part?x", true},
        {"file://localhost" + base + "page.html", true},
        {"file://" + base + "sub%20dir/deep.html", true},
        {base + "sub dir/deep.html", true},
        {base + "not yet written.html", false},
        {"file://" + base + "sub%20dir/", false},
        {"file://" + base + "sub%20dir", false},
        {"file://" + base + "sub%20dir/../page.html", true},
        {"file://" + base + "../" + name + "/page.html", true},
        {"file://" + base + "../page.html", false},
        {"file://" + base + "%2E%2E/page.html", false},
        {base + "..", false},
        {"file://" + base, false},
        {"file://" + base.substr(0, base.size() - 1) + "-other/page.html", false},
        {"file://elsewhere" + base + "page.html", false},
        {"http://127.0.0.1" + base + "page.html", false},
        {"page.html", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address);
        EXPECT_EQ(IsLocalPage(c.Address, base), c.Local);
    }
    EXPECT_FALSE(IsLocalPage("file://" + base + "page.html", "")) << "no base folder, no local page";
}

TEST_F(WebToWXLimitTest, APageIsLocalOnlyWhenItsPathAndWhereItsLinksLeadAreBothInside)
{
    const std::filesystem::path outside = m_dir.path().parent_path() / (m_dir.path().filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "page.html") << "<html></html>";
    std::filesystem::create_directory_symlink(outside, m_dir.path() / "link");
    std::filesystem::create_symlink(m_dir.path() / "page.html", m_dir.path() / "alias.html");
    std::filesystem::create_directory_symlink(m_dir.path(), outside / "back");
    EXPECT_FALSE(IsLocalPage("file://" + Base() + "link/page.html", Base())) << "a link inside leading out";
    EXPECT_FALSE(IsLocalPage("file://" + outside.string() + "/back/page.html", Base())) << "a link outside leading in";
    EXPECT_TRUE(IsLocalPage("file://" + Base() + "alias.html", Base())) << "a link inside leading inside";
    // The outside folder is a sibling of the scratch folder, so the test removes it itself.
    // remove_all deletes the link "back" without following it, so the scratch folder survives. The
    // checks above are EXPECTs, so a failed one still reaches this line.
    std::filesystem::remove_all(outside);
}

TEST_F(WebToWXLimitTest, ExecProgramRunsOnlyForALocalPageCallingFromItsTopDocument)
{
    const struct {
        std::string Why;
        bool Known;
        bool Top;
        bool Local;
        bool Runs;
    } cases[]{
        {"local top document", true, true, true, true},
        {"sub-frame of a local page", true, false, true, false},
        {"remote page", true, true, false, false},
        {"unknown page", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        TWebToWX object(*m_main.Main);
        // For the unknown page the call is left out, so its true flags are never passed: an object
        // that was told nothing must refuse.
        if (c.Known)
            object.SetAskingPage(c.Top, c.Local);
        EXPECT_EQ(object.PageIsTrusted(), c.Runs);
        // Only the first two commas split, so the program's own comma stays in the parameter; the
        // blanks around the command name are trimmed.
        object.WX2Command("Main Dialog, Exec Program ,/bin/tool a,b");
        object.WX2Command("Main Web,Navigate to Target,http://x/");
        TCommandLog expected;
        if (c.Runs)
            expected.push_back("Main Dialog.ExecProgram(/bin/tool a,b)");
        expected.push_back("Main Web.NavigateToTarget(http://x/)");
        // The rows share one recording window, so TakeLog must hand over only the calls made since
        // the row before.
        EXPECT_EQ(m_main.TakeLog(), expected) << "every other command runs for every page";
    }
}

TEST_F(WebToWXLimitTest, GetValueExpandsTheTokensAndDropsWhatNamesNothing)
{
    m_main.Main->CurrentState = "Popped";
    TWebToWX object(*m_main.Main);
    // <_state_> becomes CurrentState and the semicolon is copied; the other two tokens yield
    // nothing and leave no trace of their brackets.
    EXPECT_EQ(object.WX2GetValue("state=<_state_>;<_nothing_><_Main Web.url_>"), "state=Popped;");
    EXPECT_EQ(object.WX2GetValue(""), "");
}

}
}
