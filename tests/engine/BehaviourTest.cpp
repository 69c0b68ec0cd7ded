// Behaviours: the block grammar, first-match lists without regard to case, the behaviour call
// that comes before every built-in word, and lists that only grow.
#include "engine/ActionList.h"
#include "engine/Behaviour.h"
#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "support/RecordingElements.h"

#include <gtest/gtest.h>

namespace fab::test {
namespace {

// One list of one action that sets Box's text.
TLines List(const std::string& name, const std::string& text)
{
    // The second line fills the place that the reader skips after a list's name. Without it
    // "Object=Action" would be skipped instead, and the list would come out empty.
    return {"ActionList=" + name, "; unread", "Object=Action", "Target=Box", "Command=Set Text",
            "Parameter=" + text, "end", "end"};
}

// An element block with a behaviour made of the given lines.
TLines WithBehaviour(TLines block, const TLines& behaviour)
{
    // The block must come without its own "end": the first one added here closes the behaviour,
    // the second the element. The block is passed by value, so the caller's lines stay as they
    // are.
    block.push_back("Object=Behaviour");
    block.insert(block.end(), behaviour.begin(), behaviour.end());
    block.push_back("end");
    block.push_back("end");
    return block;
}

TLines Concat(std::initializer_list<TLines> parts)
{
    TLines all;
    for (const TLines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Loads elements whose lists all do the same visible thing, a Set Text on Box, so the log tells
// which list ran. Box itself has no list at the start, which lets the grammar tests read their
// blocks into an empty behaviour.
class BehaviourTest : public testing::Test {
protected:
    BehaviourTest()
    {
        m_main.Load(Concat({
            {"Object=GlobalVars", "Home=start.htm", "end"},
            {"Object=Edit", "Name=Box", "end"},
            WithBehaviour({"Object=MainDialog"}, Concat({List("Exit", "exit list <_param0_>")})),
            WithBehaviour({"Object=Web"}, Concat({List("Go Home", "home list")})),
            WithBehaviour({"Object=Toolweb", "Name=Side"}, Concat({List("Open", "open list")})),
            WithBehaviour({"Object=Button", "Name=Btn"}, Concat({List("Show", "button list <_param0_>")})),
            WithBehaviour({"Object=Label", "Name=Lab"}, Concat({List("Hide", "label list")})),
        }));
    }

    TXBehaviour& BehaviourOf(const std::string& name)
    {
        auto* control = dynamic_cast<TXControl*>(m_main.Main->FindObject(name));
        EXPECT_NE(control, nullptr) << name;
        EXPECT_NE(control->Behaviour, nullptr) << name;
        // The behaviour has to refer back to the very control it was reached from.
        EXPECT_EQ(&control->Behaviour->OwnerControl, control) << name;
        return *control->Behaviour;
    }

    // Compared with the whole log, so a built-in word that ran besides the list would show up as
    // an extra entry.
    static TCommandLog Set(const std::string& text) { return {"Box.SetTextCommand(" + text + ")"}; }

    TRecordingMain m_main;
};

TEST_F(BehaviourTest, ListTakesThePlaceOfABuiltInWordInAnyCase)
{
    // The parameter is expanded and split at commas before the list sees it: "<_Home_>,x" gives
    // start.htm as param0, and x goes unused. Without a parameter <_param0_> becomes empty, hence
    // the blank at the end of "exit list ".
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"Main Dialog", "Exit", "", "exit list "},
        {"Main Dialog", "EXIT", "<_Home_>", "exit list start.htm"},
        {"main dialog", "exit", "p", "exit list p"},
        {"Side", "Open", "", "open list"},
        {"Side", "open", "", "open list"},
        {"main web", "go home", "", "home list"},
        {"Btn", "Show", "<_Home_>,x", "button list start.htm"},
        {"Lab", "hide", "", "label list"},
    };
    for (const auto& [target, command, parameter, text] : cases) {
        m_main.MakeAction(target, command, parameter).Execute();
        EXPECT_EQ(m_main.TakeLog(), Set(text)) << target << " / " << command;
    }
}

TEST_F(BehaviourTest, WithoutAListTheWordOrNothingRuns)
{
    // Side has a list for Open but none for Back, so the built-in word runs. The other three find
    // neither a list nor a word for their target and do nothing, without an error.
    m_main.MakeAction("Side", "Back").Execute();
    m_main.MakeAction("Btn", "Exit").Execute();
    m_main.MakeAction("", "Exit").Execute();
    m_main.MakeAction("Box", "Exit").Execute();
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{"Side.GoBack()"});
}

TEST_F(BehaviourTest, BlockGrammarSkipsTheLineAfterTheNameAndIgnoresStrayLines)
{
    const TLines block{
        "Object=Behaviour",
        "Stray=at behaviour level",
        "ActionList=Go",
        "Object=Action",  // the unread line, whatever it holds
        "Object=Action", "Target=Box", "Command=Set Text", "Parameter=1", "end",
        "Stray=between actions",
        "Target=Main Dialog",
        "Object=Action", "Target=Box", "Command=Set Text", "Parameter=2", "end",
        "end",
        "ActionList=go",
        "",
        "Object=Action", "Target=Box", "Command=Set Text", "Parameter=never", "end",
        "end",
        "end",
        "Object=Action",
    };
    TXBehaviour& behaviour = BehaviourOf("Box");
    size_t index = 0;
    behaviour.ReadBlock(block, index, ModeLoad);
    // The index goes in at "Object=Behaviour" and comes back on the "end" that closes the
    // behaviour, not behind it. The line after that is left to the caller.
    EXPECT_EQ(index, block.size() - 2);
    ASSERT_EQ(behaviour.Lists.size(), 2u);
    EXPECT_EQ(behaviour.Lists[0].first, "Go");
    EXPECT_EQ(behaviour.Lists[0].second->Actions.size(), 2u);
    // Both lists match "gO" and the earlier one wins. The later one is still stored, as the count
    // of two shows.
    EXPECT_EQ(behaviour.FindActionList("gO"), behaviour.Lists[0].second);
    EXPECT_EQ(behaviour.FindActionList("Gone"), nullptr);

    m_main.MakeAction("Box", "GO").Execute();
    // The stray "Target=Main Dialog" between the actions changed neither of them.
    EXPECT_EQ(m_main.TakeLog(), (TCommandLog{"Box.SetTextCommand(1)", "Box.SetTextCommand(2)"}));
}

TEST_F(BehaviourTest, ActionOnTheUnreadLineClosesItsListAtItsOwnEnd)
{
    // With its opening line skipped, the first action's keys are stray lines at list level and its
    // "end" closes the list. The second "Object=Action" then stands at behaviour level, where it
    // opens nothing, so its "end" closes the behaviour and the last line stays unread.
    const TLines block{
        "Object=Behaviour",
        "ActionList=Odd",
        "Object=Action",
        "Target=Box", "Command=Set Text", "Parameter=lost",
        "end",  // the action's end closes the list
        "Object=Action", "Target=Box", "Command=Set Text", "Parameter=ignored",
        "end",  // closes the behaviour
        "end",
    };
    TXBehaviour& behaviour = BehaviourOf("Box");
    size_t index = 0;
    behaviour.ReadBlock(block, index, ModeLoad);
    EXPECT_EQ(index, block.size() - 2);
    ASSERT_EQ(behaviour.Lists.size(), 1u);
    EXPECT_TRUE(behaviour.Lists[0].second->Actions.empty());
    m_main.MakeAction("Box", "Odd").Execute();
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{});
}

TEST_F(BehaviourTest, BlockWithoutItsEndIsAReadingError)
{
    TXBehaviour& behaviour = BehaviourOf("Box");
    // The text stops in three places: after an action's "end" with list and behaviour still open,
    // where the skipped line should follow, and right after the opening line.
    for (const TLines& block : {TLines{"Object=Behaviour", "ActionList=Open", "", "Object=Action", "end"},
                                TLines{"Object=Behaviour", "ActionList=Open"},
                                TLines{"Object=Behaviour"}}) {
        size_t index = 0;
        EXPECT_THROW(behaviour.ReadBlock(block, index, ModeLoad), EDescriptionError) << block.size();
    }
}

TEST_F(BehaviourTest, ReadingAgainOnlyAddsListsAndTheFirstOfANameKeepsRunning)
{
    TXBehaviour& behaviour = BehaviourOf("Btn");
    const TLines replay = Concat({{"Object=Behaviour"}, List("show", "replayed"), List("Later", "later list"), {"end"}});
    for (int pass = 0; pass < 3; ++pass) {
        // ReadBlock moves the index to the closing line, so each pass has to start from zero
        // again.
        size_t index = 0;
        behaviour.ReadBlock(replay, index, ModeState);
    }
    // One list from the fixture and two more from each of the three passes: 1 + 3 * 2 = 7.
    EXPECT_EQ(behaviour.Lists.size(), 7u);
    m_main.MakeAction("Btn", "Show", "p").Execute();
    m_main.MakeAction("Btn", "Later").Execute();
    // "show" differs from "Show" in case alone and so counts as the same name; the older list
    // still answers. Of the three lists called Later one runs, once.
    EXPECT_EQ(m_main.TakeLog(), (TCommandLog{"Box.SetTextCommand(button list p)", "Box.SetTextCommand(later list)"}));
}

}
}
