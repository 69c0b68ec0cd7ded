// The budget of one outermost command: lists that call themselves with growing parameters,
// and expansions that keep copying large texts, end within bounded work and memory; the
// command ends like one whose actions failed, and the next command has its budget again.
#include "engine/ActionList.h"
#include "engine/Behaviour.h"
#include "engine/CommandBudget.h"
#include "engine/Expansion.h"
#include "support/CommandSweep.h"
#include "support/RecordingElements.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fab::test {
namespace {

const std::string Kilobyte(1000, 'k');

const TLines Elements{
    "Object=GlobalVars",
    // Each token brings in a kilobyte and two more tokens: one expansion grows to the size bound.
    "big=" + Kilobyte + "<_big_><_big_>",
    // A token whose long name matches nothing, then the variable again: each pair of tokens
    // copies the long name once and the text never grows.
    "churn=<_" + std::string(100000, 'n') + "_><_churn_>",
    "end",
    "Object=Edit", "Name=Box", "end",
    "Object=Panel", "Name=Pan",
    "Object=Behaviour",
    // Records the parameter on the way down, then calls itself with it doubled.
    "ActionList=Double", "",
    "Object=Action", "Target=Box", "Command=Set Text", "Parameter=<_param0_>", "end",
    "Object=Action", "Target=Pan", "Command=Double", "Parameter=<_param0_><_param0_>", "end",
    "end",
    // Calls itself twice with the parameter doubled, as the fuzzing found.
    "ActionList=DoubleTwice", "",
    "Object=Action", "Target=Pan", "Command=DoubleTwice", "Parameter=<_param0_>=<_param0_>", "end",
    "Object=Action", "Target=Pan", "Command=DoubleTwice", "Parameter=<_param0_>=<_param0_>", "end",
    "Object=Action", "Target=Box", "Command=Set Text", "Parameter=<_param0_>", "end",
    "end",
    // Expands a text of the size bound at every action, thousands of times within the depth bound.
    "ActionList=Big", "",
    "Object=Action", "Target=Box", "Command=Set Text", "Parameter=<_big_>", "end",
    "Object=Action", "Target=Pan", "Command=Big", "end",
    "Object=Action", "Target=Pan", "Command=Big", "end",
    "end",
    "ActionList=Churn", "",
    "Object=Action", "Target=Box", "Command=Set Text", "Parameter=<_churn_>", "end",
    "Object=Action", "Target=Pan", "Command=Churn", "end",
    "Object=Action", "Target=Pan", "Command=Churn", "end",
    "end",
    "ActionList=Loop", "",
    "Object=Action", "Target=Pan", "Command=Loop", "Parameter=<_param0_>x", "end",
    "end",
    "end",
    "end",
};

size_t BytesOf(const TCommandLog& log)
{
    size_t bytes = 0;
    for (const std::string& entry : log)
        bytes += entry.size();
    return bytes;
}

class CommandBudgetTest : public testing::Test {
protected:
    CommandBudgetTest() { m_main.Load(Elements); }

    TCommandLog Run(const std::string& list, const std::string& parameter)
    {
        m_main.MakeAction("Pan", list, parameter).Execute();
        return m_main.TakeLog();
    }

    // Nothing of a command that spent its budget stays behind: no parameter on a stack, and
    // the next command runs in full, to the depth bound.
    void ExpectNothingLeft()
    {
        auto* pan = dynamic_cast<TXControl*>(m_main.Main->FindObject("Pan"));
        ASSERT_NE(pan, nullptr);
        for (const auto& [name, list] : pan->Behaviour->Lists)
            EXPECT_TRUE(list->Params.empty()) << name;
        m_main.MakeAction("Box", "Set Text", "after").Execute();
        EXPECT_EQ(m_main.TakeLog(), TCommandLog{"Box.SetTextCommand(after)"});
        TXActionList& loop = *pan->Behaviour->FindActionList("Loop");
        TXListAction& last = loop.AddAction();
        last.Target = "Box";
        last.Command = "Set Text";
        last.Parameter = "<_param0_>";
        const TCommandLog log = Run("Loop", "");
        loop.Actions.pop_back();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "Box.SetTextCommand(" + std::string(MaxListDepth - 1, 'x') + ")");
    }

    TRecordingMain m_main;
};

TEST_F(CommandBudgetTest, NestedListsHoldTheirParametersWithinTheMemoryBound)
{
    // Every recorded parameter is still held by its run when the next one is recorded.
    const TCommandLog log = Run("Double", "start");
    EXPECT_LT(log.size(), static_cast<size_t>(MaxListDepth));
    EXPECT_GT(log.size(), 10u) << "small parameters pass";
    EXPECT_LE(BytesOf(log), MaxCommandHeldBytes);
    ExpectNothingLeft();
}

TEST_F(CommandBudgetTest, ExpansionsOfOneCommandStayWithinTheWorkBound)
{
    for (const char* list : {"DoubleTwice", "Big", "Churn"}) {
        const TCommandLog log = Run(list, "x");
        EXPECT_LE(BytesOf(log), MaxCommandWork) << list;
        ExpectNothingLeft();
    }
}

TEST_F(CommandBudgetTest, AFullExpansionStillFitsInOneCommand)
{
    const TCommandLog log = Run("Big", "");
    ASSERT_FALSE(log.empty());
    EXPECT_GT(log.front().size(), MaxExpandedSize / 2);
    EXPECT_LE(log.front().size(), MaxExpandedSize + 64);
}

TEST_F(CommandBudgetTest, AnExpansionOutsideACommandEndsWithinTheWorkBoundToo)
{
    // A start page, say: the text as it stands when the budget runs out, and no error.
    const std::string result = m_main.Main->MainDialog->ExpandVariables("<_churn_>");
    EXPECT_NE(result.find("<_churn_>"), std::string::npos);
    EXPECT_EQ(m_main.Main->MainDialog->ExpandVariables("<_churn_>"), result) << "each has a budget of its own";
}

std::string ReadFixture(const std::string& name)
{
    std::ifstream in(test::SourceFolder() / "tests" / "fixtures" / "runaway-commands" / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RunawayCommandFiles, EveryCommandOfTheFuzzFindingsEndsAndLeavesNoStackBehind)
{
    for (const char* name : {"slow-command-list.WYV", "memory-command-list.WYV"}) {
        TRecordingMain main;
        EXPECT_TRUE(RunEveryCommand(main, ReadFixture(name))) << name;
        main.MakeAction("Box", "Set Text", "after").Execute();
        EXPECT_EQ(main.TakeLog(), TCommandLog{"Box.SetTextCommand(after)"}) << name;
    }
}

}
}
