// A restricted execution (a page outside the base folder) refuses "Exec Program", script
// execution and navigation to script addresses, at every depth of the lists it runs.
#include "engine/Action.h"
#include "engine/Elements.h"
#include "support/RecordingElements.h"

#include <gtest/gtest.h>

namespace fab::test {
namespace {

// Runs single actions and nested action lists against recording elements and judges a refusal by
// the log: a refused command leaves no entry. Elements feeds both fixtures. The first takes plain
// commands from a table or from stored addresses, the second calls Outer on Pan, which calls
// Inner. The tests run an action restricted and then run the same object again without the limit,
// so TakeLog has to empty the log between the runs. The last test asks IsScriptAddress directly,
// without any element.
const TLines Elements{
    "Object=GlobalVars", "Script=javascript:alert(1)", "Page=http://example.org/", "end",
    "Object=Toolweb", "Name=Side", "end",
    "Object=Edit", "Name=Box", "end",
    "Object=Panel", "Name=Pan",
    "Object=Behaviour",
    "ActionList=Inner", "",
    "Object=Action", "Target=Main Dialog", "Command=Exec Program", "Parameter=<_param0_>", "end",
    "Object=Action", "Target=Main Web", "Command=Navigate Silent", "Parameter=<_param1_>", "end",
    "Object=Action", "Target=Box", "Command=Set Text", "Parameter=<_param0_>", "end",
    "end",
    "ActionList=Outer", "",
    "Object=Action", "Target=Pan", "Command=Inner", "Parameter=<_param0_>,<_param1_>", "end",
    "Object=Action", "Target=Main Dialog", "Command=Exec Program", "Parameter=second", "end",
    "end",
    "end",
    "end",
};

struct TRestrictionCase {
    const char* Target;
    const char* Command;
    const char* Parameter;
    // Put into Box before the run. The Navigate rows for Box have an empty Parameter, so their
    // address can come from this text alone.
    const char* EditText;
    // Speaks of the restricted run. Unrestricted, each row has to log exactly one entry, so a
    // command that logs nothing or twice cannot stand in this table.
    bool Refused;
};

const TRestrictionCase RestrictionCases[] = {
    {"Main Dialog", "Exec Program", "xterm", "", true},
    {"Main Dialog", "Set State", "Normal", "", false},
    {"Main Dialog", "Change State", "Normal", "", false},
    {"Main Dialog", "Exit", "", "", false},
    {"Main Web", "Back", "javascript:x", "", false},
    {"Main Web", "Exec JavaScript", "alert(1)", "", true},
    {"Side", "Exec JavaScript", "alert(1)", "", true},
    {"Main Web", "Navigate Silent", "http://example.org/", "", false},
    {"Main Web", "Navigate Silent", "<_Page_>", "", false},
    {"Main Web", "Navigate Silent", "javascript:alert(1)", "", true},
    {"Main Web", "Navigate Silent", "<_Script_>", "", true},
    {"Main Web", "Navigate to Target", "  JavaScript:alert(1)", "", true},
    {"Main Web", "Navigate Local", "VBScript:msgbox", "", true},
    {"Main Web", "Navigate Local", "page.htm", "", false},
    {"Side", "Navigate to Target", "\tjava\nscr\ript:alert(1)", "", true},
    {"Side", "Navigate Local", "\x01vbscript:x", "", true},
    {"Side", "Navigate to Target", "http://x/?q=javascript:", "", false},
    {"Side", "Navigate to Target", "javascript", "", false},
    {"Side", "Navigate to Target", "java script:x", "", false},
    {"Box", "Navigate", "", "JAVASCRIPT:alert(1)", true},
    {"Box", "Navigate", "", "http://example.org/", false},
    {"Box", "Set Text", "javascript:alert(1)", "", false},
};

class ActionRestriction : public testing::TestWithParam<TRestrictionCase> {
protected:
    ActionRestriction()
    {
        m_main.Load(Elements);
        // The cast gives null if Box is absent or of another type. ASSERT macros cannot be used in
        // a constructor, so the parameterized test checks the pointer itself.
        m_box = dynamic_cast<TRecordingEdit*>(m_main.Main->FindObject("Box"));
    }

    TRecordingMain m_main;
    TRecordingEdit* m_box = nullptr;
};

TEST_P(ActionRestriction, RefusesOnlyWhatCouldEscapeTheLimit)
{
    const TRestrictionCase& c = GetParam();
    ASSERT_NE(m_box, nullptr);
    m_box->Text = c.EditText;
    TXAction& action = m_main.MakeAction(c.Target, c.Command, c.Parameter);

    action.Execute(TExecution{.Restricted = true});
    EXPECT_EQ(m_main.TakeLog().size(), c.Refused ? 0u : 1u) << "restricted";

    // The same action object runs again, which shows that a refusal is not remembered in it.
    action.Execute();
    EXPECT_EQ(m_main.TakeLog().size(), 1u) << "unrestricted";
}

INSTANTIATE_TEST_SUITE_P(Words, ActionRestriction, testing::ValuesIn(RestrictionCases));

// A plain TEST_F on the parameterized fixture runs once. GetParam() must not be called here,
// because gtest sets no parameter for it.
TEST_F(ActionRestriction, HomepageAndSearchRefuseAStoredScriptAddress)
{
    auto* web = dynamic_cast<TRecordingMainWeb*>(m_main.Main->MainWeb);
    auto* side = dynamic_cast<TRecordingToolWeb*>(m_main.Main->FindObject("Side"));
    ASSERT_TRUE(web && side);
    const struct {
        const char* Target;
        const char* Command;
        // Points into the live element, so it is valid as long as m_main is.
        std::string* Stored;
    } words[]{{"Main Web", "Homepage", &web->Home}, {"Main Web", "Search", &web->Search}, {"Side", "Homepage", &side->Home}};
    for (const auto& word : words) {
        SCOPED_TRACE(std::string(word.Target) + " " + word.Command);
        // Made once, before the addresses below are stored, so the action has to read the address
        // when it runs.
        TXAction& action = m_main.MakeAction(word.Target, word.Command, "");
        // An empty address is no script address and still has to reach the element, hence one
        // entry for it too.
        for (const char* stored : {"http://example.org/", "about:blank", ""}) {
            *word.Stored = stored;
            action.Execute(TExecution{.Restricted = true});
            EXPECT_EQ(m_main.TakeLog().size(), 1u) << stored;
        }
        for (const char* stored : {"javascript:alert(1)", " \tJavaScript:x", "vbscript:x"}) {
            *word.Stored = stored;
            action.Execute(TExecution{.Restricted = true});
            EXPECT_TRUE(m_main.TakeLog().empty()) << stored;
            action.Execute();
            EXPECT_EQ(m_main.TakeLog().size(), 1u) << "unrestricted: " << stored;
        }
        *word.Stored = "";
    }
}

class RestrictedLists : public testing::Test {
protected:
    RestrictedLists() { m_main.Load(Elements); }
    TRecordingMain m_main;
};

TEST_F(RestrictedLists, RestrictionReachesEveryDepthAndLeavesTheOtherActionsAlone)
{
    // Outer hands prog and javascript:void(0) on to Inner. Restricted, Inner's Exec Program and
    // Navigate Silent are refused and its Set Text runs. Back in Outer, Exec Program with "second"
    // is refused as well, which leaves one entry.
    TXAction& call = m_main.MakeAction("Pan", "Outer", "prog,javascript:void(0)");
    call.Execute(TExecution{.Restricted = true});
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{"Box.SetTextCommand(prog)"});

    call.Execute();
    // The order shows that the called list runs to its end before the caller's next action starts.
    EXPECT_EQ(m_main.TakeLog(), (TCommandLog{"Main Dialog.ExecProgram(prog)", "Main Web.NavigateSilent(javascript:void(0))",
                                             "Box.SetTextCommand(prog)", "Main Dialog.ExecProgram(second)"}));
}

TEST(ScriptAddress, RecognisesTheSchemesAsBrowsersParseThem)
{
    // Leading blanks and tabs, CR and LF anywhere in the word are skipped, so "j\ta\nv\rascript:x"
    // counts as javascript:x. The colon is required, and nothing else may stand before the scheme.
    const std::pair<const char*, bool> cases[] = {
        {"javascript:", true},       {"JavaScript:void(0)", true}, {" \t\r\njavascript:x", true},
        {"vbscript:x", true},        {"VBSCRIPT:x", true},         {"j\ta\nv\rascript:x", true},
        {"", false},                 {"javascript", false},        {"javascrip:x", false},
        {"http://javascript:x", false}, {"xjavascript:x", false},  {"java script:x", false},
        {"vb script:x", false},      {"file:///javascript:", false},
    };
    for (const auto& [address, script] : cases)
        EXPECT_EQ(IsScriptAddress(address), script) << address;
}

}
}
