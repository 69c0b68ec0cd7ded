// Action lists: the parameter stack, its fields and the param tokens, nested and self-calling
// runs, and errors that end one action but not the run.
#include "engine/ActionList.h"
#include "engine/Behaviour.h"
#include "engine/Elements.h"
#include "support/RecordingElements.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace fab::test {
namespace {

// Box serves as the output: each Set Text leaves one log entry with the expanded text. Pan owns
// the lists, and a list is called by using its name as a command on Pan. Loop adds an "x" at each
// level and logs after its call, while Twice logs first and then calls itself two times. The
// variable param5 shares its name with a param token.
const TLines Elements{
    "Object=GlobalVars", "param5=gv", "end",
    "Object=Edit", "Name=Box", "end",
    "Object=Panel", "Name=Pan",
    "Object=Behaviour",
    "ActionList=First", "",
    "Object=Action", "Target=Pan", "Command=Second", "Parameter=<_param1_>", "end",
    "Object=Action", "Target=Box", "Command=Set Text", "Parameter=first sees <_param0_>", "end",
    "end",
    "ActionList=Second", "",
    "Object=Action", "Target=Box", "Command=Set Text", "Parameter=second sees <_param0_>", "end",
    "end",
    "ActionList=Twice", "",
    "Object=Action", "Target=Box", "Command=Set Text", "Parameter=<_param0_>", "end",
    "Object=Action", "Target=Pan", "Command=Twice", "Parameter=<_param0_>", "end",
    "Object=Action", "Target=Pan", "Command=Twice", "Parameter=<_param0_>", "end",
    "end",
    "ActionList=Loop", "",
    "Object=Action", "Target=Pan", "Command=Loop", "Parameter=<_param0_>x", "end",
    "Object=Action", "Target=Box", "Command=Set Text", "Parameter=<_param0_>", "end",
    "end",
    "end",
    "end",
};

// Tests either call Pan's named lists through a single action or build a small list with Echo and
// run it directly. In both cases the result is read from Box's log.
class ActionListTest : public testing::Test {
protected:
    ActionListTest() { m_main.Load(Elements); }

    // A list of one action that sets Box's text to the expanded text.
    TXActionList& Echo(const std::string& text)
    {
        // The main object takes ownership, so the returned reference stays usable for the rest of
        // the test.
        TXActionList& list = m_main.Main->Own(std::make_unique<TXActionList>(*m_main.Main));
        TXListAction& action = list.AddAction();
        action.Target = "Box";
        action.Command = "Set Text";
        action.Parameter = text;
        return list;
    }

    // What Box's text became when the list ran with the parameter, or nothing.
    TCommandLog RunEcho(const std::string& text, const std::string& parameter)
    {
        // The parameter goes to the run, not into the action, so the text reaches it only through
        // param tokens.
        Echo(text).Run(parameter, {});
        return m_main.TakeLog();
    }

    // The expected log when Box's text was set exactly once.
    static TCommandLog Set(const std::string& text) { return {"Box.SetTextCommand(" + text + ")"}; }

    TRecordingMain m_main;
};

// Field is the number written into the token, counted from zero: field 2 of "one,two,three" is
// "three".
struct TFieldCase {
    std::string Parameter;
    int Field;
    std::string Expected;
};

TEST_F(ActionListTest, ParameterSplitsIntoUntrimmedFields)
{
    // The lengths lie on both sides of the limit of 1000 characters, which counts the commas too.
    // After "a," the text of 998 y, a comma and "b" makes exactly 1000, so field 2 is still "b"
    // while the ",c" behind it is lost and field 3 is empty.
    const std::string x1500(1500, 'x');
    const std::string y998(998, 'y');
    // Two bytes each: the cut counts characters and never splits one.
    const auto e = [](size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += "\u00e9";
        return text;
    };
    const TFieldCase cases[] = {
        {"one,two,three", 0, "one"},
        {"one,two,three", 2, "three"},
        {"one,two,three", 3, ""},
        {"a,b,", 2, ""},
        {"a,b,", 7, ""},
        {"a,,c", 1, ""},
        {"a,,c", 2, "c"},
        {"a, b", 1, " b"},
        {" a ,b", 0, " a "},
        {"", 0, ""},
        {",a", 0, ""},
        {",a", 1, "a"},
        // The first field is never cut; the rest after every comma is cut to 1000 characters.
        {x1500 + ",b", 0, x1500},
        {x1500 + ",b", 1, "b"},
        {"a," + x1500 + ",b", 1, std::string(1000, 'x')},
        {"a," + x1500 + ",b", 2, ""},
        {"a," + y998 + ",b,c", 1, y998},
        {"a," + y998 + ",b,c", 2, "b"},
        {"a," + y998 + ",b,c", 3, ""},
        {"x," + e(600), 1, e(600)},
        {"x," + e(1200), 1, e(1000)},
        {"x," + std::string(999, 'a') + e(1) + "tail", 1, std::string(999, 'a') + e(1)},
        {"x," + e(999) + ",b", 1, e(999)},
        {"x," + e(999) + ",b", 2, ""},
        {"x," + e(998) + ",b", 2, "b"},
    };
    for (const TFieldCase& c : cases) {
        // Each case builds a list of its own, so no parameter is left over from the case before.
        EXPECT_EQ(RunEcho("<_param" + std::to_string(c.Field) + "_>", c.Parameter), Set(c.Expected))
            << c.Parameter.substr(0, 20) << " field " << c.Field;
    }
}

TEST_F(ActionListTest, ParamTokensReadUpToThreeCharactersAsANumber)
{
    // "0013" is read as "001" and gives field 1, and "0031" as "003" gives field 3; "12345"
    // becomes 123, far past the last field, and so is empty. A leading "$", "x" or blank is
    // accepted. The name with a dot is not taken as a field: it expands to nothing and the action
    // still runs, where an unreadable number would have ended it.
    const std::pair<const char*, const char*> cases[] = {
        {"<_param0_>", "first"},
        {"<_PARAM1_>", "second"},
        {"<_Param2_>", ""},
        {"<_param3_>", "fourth"},
        {"<_param9_>", ""},
        {"<_param12345_>", ""},
        {"<_param001_>", "second"},
        // Only three characters count: these would be fields 13 and 31 read whole.
        {"<_param0013_>", "second"},
        {"<_param0031_>", "fourth"},
        {"<_param$3_>", "fourth"},
        {"<_paramx3_>", "fourth"},
        {"<_param 1_>", "second"},
        {"[<_param0_>|<_param3_>]", "[first|fourth]"},
        {"<_param0.text_>", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(RunEcho(text, "first,second,,fourth"), Set(expected)) << text;
}

TEST_F(ActionListTest, ParamTokenStandsInFrontOfAProjectVariableOfTheSameName)
{
    // Both values appear because the field's text is put in front of the token's place and the
    // variable is still expanded there: "fifth" from field 5, then "gv" from GlobalVars.
    EXPECT_EQ(RunEcho("<_param5_>", "0,1,2,3,4,fifth"), Set("fifthgv"));
    // Outside a list the token is a plain name.
    m_main.MakeAction("Box", "Set Text", "<_param5_>").Execute();
    // No variable is called param1, so outside a list this token expands to nothing, without an
    // error.
    m_main.MakeAction("Box", "Set Text", "<_param1_>").Execute();
    EXPECT_EQ(m_main.TakeLog(), (TCommandLog{"Box.SetTextCommand(gv)", "Box.SetTextCommand()"}));
}

TEST_F(ActionListTest, TokenThatIsNoNumberEndsOnlyItsOwnAction)
{
    // Each token fails in its own way: no characters at all, a letter, a minus sign, a letter
    // after the digit and a blank after the digit. A blank before the digit is fine, as the cases
    // of the previous tests show.
    for (const char* text : {"<_param_>", "<_paramq_>", "<_param-1_>", "<_param1x_>", "<_param 1 _>"}) {
        TXActionList& list = Echo(text);
        TXListAction& next = list.AddAction();
        next.Target = "Box";
        next.Command = "Set Text";
        // The second action reads field 0 to show that the failed one left the run's parameter in
        // place.
        next.Parameter = "next <_param0_>";
        list.Run("p", {});
        EXPECT_EQ(m_main.TakeLog(), Set("next p")) << text;
        // Run has to take its parameter off the stack after an error too; a leftover would stay
        // beneath the parameters of later runs.
        EXPECT_TRUE(list.Params.empty());
    }
}

TEST_F(ActionListTest, NegativeFieldIsAnIndexError)
{
    TXActionList& list = Echo("");
    // GetParam reads from the parameter stack, which is empty outside a run, so the test pushes an
    // entry by hand.
    list.Params.push_back("a,b");
    EXPECT_THROW(list.GetParam(-1), std::out_of_range);
    EXPECT_EQ(list.GetParam(1), "b");
}

TEST_F(ActionListTest, InnerListSeesItsOwnParameterAndTheOuterOneGetsItsBack)
{
    // First runs with "a,b". Its first action expands field 1 and calls Second with "b", which
    // logs at once. Back in First, field 0 must be "a" again and not the "b" of the inner run.
    m_main.MakeAction("Pan", "First", "a,b").Execute();
    EXPECT_EQ(m_main.TakeLog(), (TCommandLog{"Box.SetTextCommand(second sees b)", "Box.SetTextCommand(first sees a)"}));
}

TEST_F(ActionListTest, SelfCallingListStopsAtTheDepthBound)
{
    m_main.MakeAction("Pan", "Loop", "").Execute();
    const TCommandLog log = m_main.TakeLog();
    // One entry for each level: the call that would go one deeper does nothing, and every level
    // above still runs its Set Text.
    ASSERT_EQ(log.size(), static_cast<size_t>(MaxListDepth));
    // The innermost run comes back first, with the parameter its caller built.
    EXPECT_EQ(log.front(), Set(std::string(MaxListDepth - 1, 'x')).front());
    // The outermost run logs last, with the empty parameter it was started with.
    EXPECT_EQ(log.back(), Set("").front());
    auto* pan = dynamic_cast<TXControl*>(m_main.Main->FindObject("Pan"));
    ASSERT_NE(pan, nullptr);
    // As many parameters were pushed as there were levels, and each run must have removed its own.
    EXPECT_TRUE(pan->Behaviour->FindActionList("Loop")->Params.empty());
}

TEST_F(ActionListTest, ListThatCallsItselfTwiceEndsWithinTheActionBudget)
{
    // The depth bound alone would not help here: two calls at each level double the runs, up to 2
    // to the power of MaxListDepth, less one. The action budget is what ends this.
    m_main.MakeAction("Pan", "Twice", "t").Execute();
    const size_t ran = m_main.TakeLog().size();
    // More entries than levels show that second calls ran too, not just one chain down. The calls
    // themselves leave no entry, so the count stays below the budget.
    EXPECT_GT(ran, static_cast<size_t>(MaxListDepth));
    EXPECT_LT(ran, static_cast<size_t>(MaxActionsPerCommand));
    // The budget belongs to one command: the next one runs in full.
    m_main.MakeAction("Box", "Set Text", "after").Execute();
    EXPECT_EQ(m_main.TakeLog(), Set("after"));
}

TEST_F(ActionListTest, OneRunOfAListRunsExactlyTheActionBudget)
{
    // Echo already puts one action in the list and the loop adds a full budget of them, so exactly
    // one action is too many.
    TXActionList& list = Echo("n");
    for (int i = 0; i < MaxActionsPerCommand; ++i) {
        TXListAction& more = list.AddAction();
        more.Target = "Box";
        more.Command = "Set Text";
        more.Parameter = "n";
    }
    list.Run("", {});
    EXPECT_EQ(m_main.TakeLog().size(), static_cast<size_t>(MaxActionsPerCommand));
    // With only two actions left, a budget carried over from the run before would show as missing
    // entries.
    list.Actions.resize(2);
    list.Run("", {});
    EXPECT_EQ(m_main.TakeLog().size(), 2u) << "the next run is a command of its own";
}

TEST_F(ActionListTest, CallAtTheDepthBoundDoesNothing)
{
    TXActionList& list = Echo("<_param0_>");
    // The bound itself is excluded: depth MaxListDepth does nothing and MaxListDepth - 1 is the
    // last that runs. Counted from 0, that gives the MaxListDepth levels seen with Loop.
    list.Run("deep", TExecution{.Restricted = false, .Depth = MaxListDepth});
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{});
    list.Run("last", TExecution{.Restricted = false, .Depth = MaxListDepth - 1});
    EXPECT_EQ(m_main.TakeLog(), Set("last"));
}

}
}
