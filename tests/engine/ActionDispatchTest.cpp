// Every command word of every target kind reaches its operation; only the words that use the
// parameter expand it; words and built-in targets match exactly, element names in any case.
#include "engine/Action.h"
#include "engine/ActionList.h"
#include "engine/Elements.h"
#include "support/DebugLog.h"
#include "support/RecordingElements.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>

namespace fab::test {
namespace {

// The elements every dispatch case can address, and a variable for the parameter.
const TLines Elements{
    "Object=GlobalVars", "Home=start.htm", "end",
    "Object=Toolweb", "Name=Side", "end",
    "Object=Panel", "Name=Pan", "end",
    "Object=Edit", "Name=Box", "end",
    "Object=Button", "Name=Btn", "end",
    "Object=Label", "Name=Lab", "end",
};

// Operation is the name that the recording elements write to their log. UsesP decides two things:
// whether the expanded parameter appears in that log entry, and whether a parameter that cannot be
// expanded stops the command.
struct TWordCase {
    const char* Target;
    const char* Command;
    const char* Operation;
    bool UsesP;
};

// Each row runs through all three ActionWord tests. The first two targets are built in; Side, Pan
// and Box are the elements loaded above. A word belongs to its target kind, so shared words such
// as Back or Move have a row for each kind that knows them. A new command word needs a row here to
// be covered.
const TWordCase WordCases[] = {
    {"Main Dialog", "Change State", "ChangeState", true},
    {"Main Dialog", "Exec Program", "ExecProgram", true},
    {"Main Dialog", "Exit", "CloseMain", false},
    {"Main Dialog", "Maximize", "ToggleMaximize", false},
    {"Main Dialog", "Minimize", "Minimize", false},
    {"Main Dialog", "Move", "StartMove", false},
    {"Main Dialog", "Resize", "StartResize", false},
    {"Main Dialog", "Set State", "SetState", true},
    {"Main Dialog", "Show Addressbook", "ShowAddressBook", false},
    {"Main Dialog", "Show Calendar", "ShowCalendar", false},
    {"Main Dialog", "Show Internet Call", "ShowInternetCall", false},
    {"Main Dialog", "Show Mail Client", "ShowMailClient", false},
    {"Main Dialog", "Show News Client", "ShowNewsClient", false},
    {"Main Web", "Add to Favorites", "AddToFavorites", false},
    {"Main Web", "Back", "GoBack", false},
    {"Main Web", "Cancel", "Stop", false},
    {"Main Web", "Copy", "Copy", false},
    {"Main Web", "Exec JavaScript", "ExecJavaScript", true},
    {"Main Web", "Favorites", "ToggleFavorites", false},
    {"Main Web", "Find", "Find", false},
    {"Main Web", "Forward", "GoForward", false},
    {"Main Web", "Homepage", "GoHome", false},
    {"Main Web", "Navigate Local", "NavigateLocal", true},
    {"Main Web", "Navigate Silent", "NavigateSilent", true},
    {"Main Web", "Navigate to Target", "NavigateToTarget", true},
    {"Main Web", "Open", "OpenFile", false},
    {"Main Web", "Options", "ShowOptions", false},
    {"Main Web", "Organize Favorites", "OrganizeFavorites", false},
    {"Main Web", "Page Setup", "PageSetup", false},
    {"Main Web", "Print", "Print", false},
    {"Main Web", "Print Setup", "PrintSetup", false},
    {"Main Web", "Properties", "ShowProperties", false},
    {"Main Web", "Refresh", "Refresh", false},
    {"Main Web", "Search", "GoSearch", false},
    {"Main Web", "Select all", "SelectAll", false},
    {"Main Web", "Save as", "SaveAs", false},
    {"Main Web", "Zoom", "Zoom", true},
    {"Side", "Back", "GoBack", false},
    {"Side", "Cancel", "Stop", false},
    {"Side", "Exec JavaScript", "ExecJavaScript", true},
    {"Side", "Forward", "GoForward", false},
    {"Side", "Homepage", "GoHome", false},
    {"Side", "Navigate Local", "NavigateLocal", true},
    {"Side", "Navigate to Target", "NavigateToTarget", true},
    {"Side", "Open", "OpenFile", false},
    {"Side", "Print", "Print", false},
    {"Side", "Refresh", "Refresh", false},
    {"Side", "Save as", "SaveAs", false},
    {"Pan", "Move", "StartMove", false},
    {"Pan", "Show", "ShowPanel", false},
    {"Pan", "Hide", "HidePanel", false},
    {"Box", "Navigate", "NavigateCommand", false},
    {"Box", "Set Text", "SetTextCommand", true},
};

// Test names may hold only letters, digits and underscores and must be unique within the suite.
// "Main Web" with "Save as" becomes "Main_Web_Save_as"; two rows that differ only in punctuation
// would collide.
std::string CaseName(const testing::TestParamInfo<TWordCase>& info)
{
    std::string name = std::string(info.param.Target) + "_" + info.param.Command;
    for (char& c : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The elements are loaded in the constructor, so each combination of test and row starts with its
// own main object and an empty log.
class ActionWord : public testing::TestWithParam<TWordCase> {
protected:
    ActionWord() { m_main.Load(Elements); }

    // Builds one log entry, for example "Main Web.Zoom(start.htm)". The target is spelled as in
    // the table, so a row must use the element's name exactly as its block gives it.
    std::string Expected(const std::string& p) const
    {
        const TWordCase& c = GetParam();
        return std::string(c.Target) + "." + c.Operation + "(" + p + ")";
    }

    TRecordingMain m_main;
};

TEST_P(ActionWord, ReachesItsOperationAndExpandsOnlyAParameterItUses)
{
    const TWordCase& c = GetParam();
    // The parameter is a variable token on purpose. A word that uses it logs "start.htm", the
    // value of Home; any other word must log empty parentheses, with neither the token nor its
    // value passed on.
    m_main.MakeAction(c.Target, c.Command, "<_Home_>").Execute();
    // Comparing the whole log also rules out a second operation run by the same word.
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{Expected(c.UsesP ? "start.htm" : "")});
}

TEST_P(ActionWord, ParameterThatFailsToExpandStopsOnlyTheWordsThatUseIt)
{
    const TWordCase& c = GetParam();
    // A list is needed here because param tokens are read as field numbers only while a list runs.
    // Outside a list the same text would be a plain variable name and would not fail.
    TXActionList& list = m_main.Main->Own(std::make_unique<TXActionList>(*m_main.Main));
    TXListAction& action = list.AddAction();
    action.Target = c.Target;
    action.Command = c.Command;
    // "q" cannot be read as a number, so expanding this parameter raises an error.
    action.Parameter = "<_paramq_>";
    list.Run("a,b", {});
    // The words that ignore their parameter still run, which shows that the text is not expanded
    // for them at all.
    EXPECT_EQ(m_main.TakeLog(), c.UsesP ? TCommandLog{} : TCommandLog{Expected("")});
}

TEST_P(ActionWord, WordInOtherCaseOrWithABlankDoesNothing)
{
    const TWordCase& c = GetParam();
    // For "Back" the three attempts are "back", "Back " and " Back". The lower-case attempt means
    // something only because every command in the table has a capital letter.
    m_main.MakeAction(c.Target, Lower(c.Command), "x").Execute();
    m_main.MakeAction(c.Target, std::string(c.Command) + " ", "x").Execute();
    m_main.MakeAction(c.Target, std::string(" ") + c.Command, "x").Execute();
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{});
}

INSTANTIATE_TEST_SUITE_P(EveryWord, ActionWord, testing::ValuesIn(WordCases), CaseName);

class ActionTarget : public testing::Test {
protected:
    ActionTarget() { m_main.Load(Elements); }
    TRecordingMain m_main;
};

TEST_F(ActionTarget, WordsThatATargetKindDoesNotListDoNothing)
{
    // Every command here is a valid word of some other target, as the table shows. The silence
    // therefore comes from the target's kind and not from an unknown word.
    const std::pair<const char*, const char*> cases[] = {
        {"Side", "Zoom"},          {"Side", "Favorites"},   {"Side", "Navigate Silent"},
        {"Side", "Exit"},          {"Pan", "Exit"},         {"Pan", "Back"},
        {"Btn", "Show"},           {"Btn", "Back"},         {"Lab", "Set Text"},
        {"Box", "Show"},           {"Main Dialog", "Back"}, {"Main Web", "Exit"},
        {"Main Web", "Show"},      {"Main Dialog", "Navigate"},
    };
    for (const auto& [target, command] : cases) {
        m_main.MakeAction(target, command, "x").Execute();
        // Taking the log inside the loop empties it for the next pair, so a failure names the pair
        // that caused it.
        EXPECT_EQ(m_main.TakeLog(), TCommandLog{}) << target << " / " << command;
    }
}

TEST_F(ActionTarget, AFailedCommandDoesNothingAndLogsItsTargetAndCommand)
{
    // The log is set up before the run because the message is written while the list runs.
    TDebugLog log;
    TXActionList& list = m_main.Main->Own(std::make_unique<TXActionList>(*m_main.Main));
    TXListAction& action = list.AddAction();
    action.Target = "Main Dialog";
    action.Command = "Change State";
    action.Parameter = "<_paramq_>";
    list.Run("a,b", {});
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{});
    ASSERT_EQ(log.Messages().size(), 1u);
    // Only the prefix is compared; the error's own text follows the colon.
    EXPECT_TRUE(log.Messages()[0].starts_with("Action Main Dialog, Change State: ")) << log.Messages()[0];
}

TEST_F(ActionTarget, BuiltInTargetsAreExactOtherNamesMatchInAnyCase)
{
    // These cover a built-in name in another case, one with a trailing blank, an empty target and
    // a name that no element has.
    const std::pair<const char*, const char*> silent[] = {
        {"main web", "Back"}, {"MAIN DIALOG", "Exit"}, {"Main Web ", "Back"}, {"", "Back"}, {"Nobody", "Back"},
    };
    for (const auto& [target, command] : silent) {
        m_main.MakeAction(target, command).Execute();
        EXPECT_EQ(m_main.TakeLog(), TCommandLog{}) << target;
    }
    m_main.MakeAction("SIDE", "Back").Execute();
    m_main.MakeAction("pan", "Show").Execute();
    m_main.MakeAction("bOX", "Set Text", "t").Execute();
    // The entries carry the names given in the elements' blocks, not the spelling used by the
    // action: target "SIDE" logs "Side".
    EXPECT_EQ(m_main.TakeLog(), (TCommandLog{"Side.GoBack()", "Pan.ShowPanel()", "Box.SetTextCommand(t)"}));
}

TEST_F(ActionTarget, FirstElementOfANameIsTheOneAddressed)
{
    // A second Load adds to the elements already there, so both "Side" and "side" now exist.
    m_main.Load({"Object=Panel", "Name=side", "end"});
    // "Side" (a secondary web view) was registered before the panel "side".
    m_main.MakeAction("side", "Show").Execute();
    // Show is a panel's word, so it is lost on the web view that was found first; the search does
    // not go on to the panel. Back, which the web view knows, proves which element was addressed.
    m_main.MakeAction("side", "Back").Execute();
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{"Side.GoBack()"});
}

TEST_F(ActionTarget, KeysAreReadExactlyInEveryModeAndNothingIsTrimmed)
{
    TXAction& action = m_main.MakeAction("", "");
    size_t index = 0;
    // Each odd line tests one rule. The lower-case "target" must not replace the target, the value
    // begins after the first equals sign and keeps its blanks, and "Parameter" without an equals
    // sign must not clear the value set before it.
    const TLines block{"Object=Action", "Target=Main Web", "target=Main Dialog", "Command=Navigate Silent",
                       "Parameter= a=b ", "Parameter", "end"};
    action.ReadBlock(block, index, ModeLoad);
    // ReadBlock stops on the "end" line and does not step past it: with seven lines the index is
    // 6. A caller that reads on has to move over that line itself.
    EXPECT_EQ(index, block.size() - 1);
    EXPECT_EQ(action.Target, "Main Web");
    EXPECT_EQ(action.Command, "Navigate Silent");
    EXPECT_EQ(action.Parameter, " a=b ");
    // A key applied in state mode replaces only its own field. The target from the load stays, so
    // the action now reaches Main Web's Back.
    action.ApplyKey("Command=Back", ModeState);
    EXPECT_EQ(action.Command, "Back");
    action.Execute();
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{"Main Web.GoBack()"});
}

}
}
