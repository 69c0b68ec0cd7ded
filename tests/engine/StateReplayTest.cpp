// States without a display: which blocks a state replays against which elements, in what
// order, what the state request leaves behind, and how a failure ends the replay.
#include "support/DescriptionBuilder.h"
#include "engine/Action.h"
#include "engine/Elements.h"
#include "engine/Fabrikor.h"

#include <gtest/gtest.h>

#include <memory>

namespace fab {
namespace {

using TLog = std::vector<std::string>;
using test::DescriptionBuilder;

// Logs "<name>:<line>" for every key replayed in a state and "<name>:Relayout".
template<typename Base>
class TReplayLogger : public Base {
public:
    TReplayLogger(TWXFabrikor& owner, TLog& log) : Base(owner), m_log(log) { }
    // The line is logged before the base class reads it, so a line that throws is still in the log
    // as the last one tried. Lines of the first reading are passed on unlogged.
    void ApplyKey(const std::string& line, int mode) override
    {
        if (mode == ModeState)
            m_log.push_back(this->ElementName + ":" + line);
        Base::ApplyKey(line, mode);
    }
    // Logs in place of the base layout, which is not called, so no widget has to exist.
    void Relayout() override { m_log.push_back(this->ElementName + ":Relayout"); }

private:
    TLog& m_log;
};

// Also empties EnableButton, so that replaying a button needs no real control.
class TLoggedButton : public TReplayLogger<TXButton> {
public:
    using TReplayLogger::TReplayLogger;
    void EnableButton() override { }
};

// Gives every kind of element its logging version, and all of them write to one log, which is what
// makes the order between elements visible. The log is held by reference and must outlive the
// elements.
class TReplayFactory : public TElementFactory {
public:
    explicit TReplayFactory(TLog& log) : m_log(log) { }
    std::unique_ptr<TXMainDialog> MakeMainDialog(TWXFabrikor& o) override { return Make<TXMainDialog>(o); }
    std::unique_ptr<TXMainWeb> MakeMainWeb(TWXFabrikor& o) override { return Make<TXMainWeb>(o); }
    std::unique_ptr<TXToolWeb> MakeToolWeb(TWXFabrikor& o) override { return Make<TXToolWeb>(o); }
    std::unique_ptr<TXPanel> MakePanel(TWXFabrikor& o) override { return Make<TXPanel>(o); }
    std::unique_ptr<TXLabel> MakeLabel(TWXFabrikor& o) override { return Make<TXLabel>(o); }
    std::unique_ptr<TXEdit> MakeEdit(TWXFabrikor& o) override { return Make<TXEdit>(o); }
    std::unique_ptr<TXButton> MakeButton(TWXFabrikor& o) override { return std::make_unique<TLoggedButton>(o, m_log); }

private:
    template<typename T>
    std::unique_ptr<TReplayLogger<T>> Make(TWXFabrikor& o)
    {
        return std::make_unique<TReplayLogger<T>>(o, m_log);
    }
    TLog& m_log;
};

class StateReplayTest : public testing::Test {
protected:
    TWXFabrikor& Load(const DescriptionBuilder& description)
    {
        // A new description replaces the one before, so a test may load several in a loop. The log
        // is cleared after the reading, which leaves only what the states do.
        m_main = std::make_unique<TWXFabrikor>(std::make_unique<TReplayFactory>(m_log));
        m_main->LoadLines(description.Lines());
        m_log.clear();
        return *m_main;
    }

    // The elements of every kind, one of each, named after their kind.
    static DescriptionBuilder Elements()
    {
        DescriptionBuilder d;
        d.Block("Panel", {"Name=P"})
            .Block("Toolweb", {"Name=T"})
            .Block("Button", {"Name=B"})
            .Block("Label", {"Name=L"})
            .Block("Edit", {"Name=E"});
        return d;
    }

    // Declared before m_main, so it is still there while the elements that refer to it are
    // destroyed.
    TLog m_log;
    std::unique_ptr<TWXFabrikor> m_main;
};

TEST_F(StateReplayTest, ReplaysEveryBlockInItsOrderInModeTwoAndLaysEachElementOut)
{
    auto d = Elements();
    // The blocks follow neither the order of declaration nor that of kinds, so the log can only
    // match if the state's own order is kept. "Name=b" must reach B, and the Web and MainDialog
    // blocks carry no name because their elements are fixed.
    d.State("Normal", {"Object=Edit", "Name=E", "Top=1", "end", "Object=Web", "Top=2", "end", "Object=Label", "Name=L",
                       "Top=3", "end", "Object=MainDialog", "Width=300", "end", "Object=Button", "Name=b", "Top=4",
                       "end", "Object=Toolweb", "Name=T", "Top=5", "end"});
    TWXFabrikor& main = Load(d);
    main.SetState("Normal");
    const TLog expected{"E:Name=E", "E:Top=1",    "E:Relayout",      "Main Web:Top=2", "Main Web:Relayout",
                        "L:Name=L", "L:Top=3",    "L:Relayout",      "Main Dialog:Width=300",
                        "B:Name=b", "B:Top=4",    "B:Relayout",      "T:Name=T",       "T:Top=5",
                        "T:Relayout"};
    EXPECT_EQ(m_log, expected);
    EXPECT_EQ(main.MainDialog->Width, 300);
    EXPECT_EQ(main.CurrentState, "Normal");
}

TEST_F(StateReplayTest, PanelsOfStyleFreeAreNotPlacedAgainButMenuAndRelativeOnesAre)
{
    DescriptionBuilder d;
    d.Block("Panel", {"Name=Free"})
        .Block("Panel", {"Name=Menu"})
        .Block("Panel", {"Name=Rel"})
        .State("S", {"Object=Panel", "Name=Free", "end", "Object=Panel", "Name=Menu", "end", "Object=Panel",
                     "Name=Rel", "end"});
    TWXFabrikor& main = Load(d);
    // The styles as the panels' own reading would keep them.
    for (const char* name : {"Free", "Menu"})
        dynamic_cast<TXPanel*>(main.FindObject(name))->Style = name;
    dynamic_cast<TXPanel*>(main.FindObject("Rel"))->Style = "Relative";
    main.SetState("S");
    // The free panel still reads its block; only the layout step after it is left out.
    EXPECT_EQ(m_log, (TLog{"Free:Name=Free", "Menu:Name=Menu", "Menu:Relayout", "Rel:Name=Rel", "Rel:Relayout"}));
}

TEST_F(StateReplayTest, ABlockNamingNoElementIsSkippedAndTheBlocksAfterItStillApply)
{
    auto d = Elements();
    // The skipped block contains an action with its own "end". The skip must pass both ends, or
    // the rest of the button's block would be taken for the state's next lines.
    d.State("S", {"Object=Button", "Name=Ghost", "Top=9", "Object=Action", "Command=Back", "end", "end",
                  "Object=Label", "Name=L", "Top=3", "end"});
    Load(d).SetState("S");
    EXPECT_EQ(m_log, (TLog{"L:Name=L", "L:Top=3", "L:Relayout"}));
}

TEST_F(StateReplayTest, ABlockOfAnotherKindIsReadByTheElementWithoutTheStepsOfEitherKind)
{
    auto d = Elements();
    // A Panel block that names the button: the button reads the keys and takes Top=7, but no
    // layout follows, although both kinds have one for their own blocks.
    d.State("S", {"Object=Panel", "Name=B", "Top=7", "end"});
    TWXFabrikor& main = Load(d);
    main.SetState("S");
    EXPECT_EQ(m_log, (TLog{"B:Name=B", "B:Top=7"}));
    EXPECT_EQ(dynamic_cast<TXButton*>(main.FindObject("B"))->Top, 7);
}

TEST_F(StateReplayTest, NameAndParentLinesInAStateChangeNothing)
{
    auto d = Elements();
    d.State("S", {"Object=Button", "Name=B", "Name=Renamed", "Parent=Main Dialog", "end"});
    TWXFabrikor& main = Load(d);
    // Counted after loading, so that an entry added by the replay's second Name line would show.
    const size_t registered = main.Elements.Count();
    main.SetState("S");
    EXPECT_EQ(main.Elements.Count(), registered);
    EXPECT_EQ(main.FindObject("Renamed"), nullptr);
    EXPECT_EQ(main.FindObject("B")->ElementName, "B");
}

TEST_F(StateReplayTest, RequestsMatchNamesWithoutCaseFirstStateWinsAndTheFlagFollowsTheRequest)
{
    auto d = Elements();
    d.State("Popped", {"Object=Label", "Name=L", "Top=1", "end"})
        .State("POPPED", {"Object=Label", "Name=L", "Top=2", "end"});
    TWXFabrikor& main = Load(d);
    EXPECT_FALSE(main.SetStateFlag);

    // The flag is off already, so this call shows only that ChangeState does not turn it on; the
    // call further down shows it being turned off.
    main.ChangeState("pOpPeD");
    EXPECT_EQ(m_log, (TLog{"L:Name=L", "L:Top=1", "L:Relayout"})) << "only the first state of that name";
    EXPECT_EQ(main.CurrentState, "pOpPeD") << "the request's letters";
    EXPECT_FALSE(main.SetStateFlag);

    m_log.clear();
    main.SetState("Nowhere");
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(main.CurrentState, "pOpPeD");
    EXPECT_TRUE(main.SetStateFlag) << "set by the request, found or not";

    // The flag was left on by the request before, and ChangeState clears it although no state has
    // that name. The name of the current state is not touched by a failed lookup.
    main.ChangeState("Nowhere,800,600");
    EXPECT_FALSE(main.SetStateFlag);
    EXPECT_EQ(main.CurrentState, "pOpPeD");

    main.SetState("popped,800,600");
    EXPECT_TRUE(main.SetStateFlag);
    EXPECT_EQ(main.CurrentState, "popped") << "the name before the size";
}

TEST_F(StateReplayTest, ReplayingAButtonBindsItsActionAnew)
{
    DescriptionBuilder d;
    // At first the action is Move, which runs on the press. The state gives the button Back for
    // the main web instead, so RunsOnPress must turn false and no part of the first action may be
    // left.
    d.Block("Button", {"Name=B", "Object=Action", "Target=Main Dialog", "Command=Move", "end"})
        .State("S", {"Object=Button", "Name=B", "Object=Action", "Target=Main Web", "Command=Back", "end", "end"});
    TWXFabrikor& main = Load(d);
    auto* button = dynamic_cast<TXButton*>(main.FindObject("B"));
    EXPECT_TRUE(button->RunsOnPress());
    main.SetState("S");
    EXPECT_FALSE(button->RunsOnPress());
    EXPECT_EQ(button->Action->Target, "Main Web");
    EXPECT_EQ(button->Action->Command, "Back");
}

TEST_F(StateReplayTest, AFailureEndsTheReplayWhereItHappensAndKeepsTheCurrentState)
{
    struct Case {
        const char* name;
        test::TTextLines body;
        TLog applied;
    };
    // The applied lists show how far each replay gets: the label's block is complete, layout
    // included, while the broken block keeps the lines read before the failure and gets no layout.
    // An "Object" line with nothing after it reads no key at all.
    const Case cases[] = {
        {"malformed number", {"Object=Label", "Name=L", "Top=1", "end", "Object=Button", "Name=B", "Top=x", "end"},
         {"L:Name=L", "L:Top=1", "L:Relayout", "B:Name=B", "B:Top=x"}},
        {"block without its end", {"Object=Label", "Name=L", "Top=1", "end", "Object=Edit", "Name=E", "Top=2"},
         {"L:Name=L", "L:Top=1", "L:Relayout", "E:Name=E", "E:Top=2"}},
        {"opening line last", {"Object=Label", "Name=L", "Top=1", "end", "Object=Edit"},
         {"L:Name=L", "L:Top=1", "L:Relayout"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Elements();
        d.State("Good", {}).State("Bad", c.body);
        // Loading accepts all three bodies, as blocks in a state are not read until the state is
        // requested.
        TWXFabrikor& main = Load(d);
        main.SetState("Good");
        // Puts an entry into the list after the good state, so the empty list at the end can only
        // come from the failed request.
        main.AddZOrder(1, [] { return nullptr; });
        EXPECT_THROW(main.SetState("Bad"), EDescriptionError);
        EXPECT_EQ(m_log, c.applied);
        EXPECT_EQ(main.CurrentState, "Good");
        EXPECT_EQ(main.ZOrderer.Count(), 0u) << "the list was cleared before the replay";
    }
}

TEST_F(StateReplayTest, EveryStateRefillsTheStackingOrderFromItsOwnZOrderLines)
{
    DescriptionBuilder d;
    d.Block("Button", {"Name=A", "ZOrder=4"})
        .Block("Button", {"Name=B", "ZOrder=2"})
        .State("One", {"Object=Button", "Name=B", "ZOrder=7", "ZOrder=1", "end"})
        .State("None", {"Object=Button", "Name=A", "Top=1", "end"});
    TWXFabrikor& main = Load(d);
    EXPECT_EQ(main.ZOrderer.Count(), 2u) << "the first reading fills it";
    main.SetState("One");
    ASSERT_EQ(main.ZOrderer.Count(), 2u);
    EXPECT_EQ(main.ZOrderer.Pairs()[0].first, 1) << "sorted by the state's apply";
    EXPECT_EQ(main.ZOrderer.Pairs()[1].first, 7);
    // A state without ZOrder lines leaves the list empty; the 4 that A was declared with is not
    // brought back.
    main.SetState("None");
    EXPECT_EQ(main.ZOrderer.Count(), 0u);
}

TEST(StateRequestSize, TakesWidthAndHeightOnlyWhenBothConvertAndArePositive)
{
    struct Case {
        const char* request;
        std::optional<std::pair<int, int>> size;
    };
    // The two sizes must be the only fields after the name, which itself may be empty. Numbers may
    // be hexadecimal, so $320 is 800 and x0F0 is 240. A blank before a number is accepted but one
    // after it is not, and a number too large for an int counts as not converted.
    const Case cases[] = {
        {"Big,800,600", std::pair{800, 600}},
        {",1,1", std::pair{1, 1}},
        {"Big, 800,600", std::pair{800, 600}},
        {"Big,$320,x0F0", std::pair{800, 240}},
        {"Big", std::nullopt},
        {"Big,800", std::nullopt},
        {"Big,800,600,1", std::nullopt},
        {"Big,0,600", std::nullopt},
        {"Big,800,-1", std::nullopt},
        {"Big,800,600 ", std::nullopt},
        {"Big,,600", std::nullopt},
        {"Big,wide,600", std::nullopt},
        {"Big,99999999999,600", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StateRequestSize(c.request), c.size) << c.request;
}

TEST(StateRequestSize, ReadsTheHeightFromAtMostAThousandCharacters)
{
    // The text after the first comma is exactly 1000 characters long: 3 for "10,", 995 blanks and
    // 2 digits. With 1000 blanks the digits begin at the 1004th character, so only blanks are left
    // for the height and there is no size.
    const std::string padded = "S,10," + std::string(995, ' ') + "20";
    EXPECT_EQ(StateRequestSize(padded), (std::pair{10, 20}));
    EXPECT_EQ(StateRequestSize("S,10," + std::string(1000, ' ') + "20"), std::nullopt)
        << "the digits lie past the 1000 characters after the first comma";
}

}
}

namespace fab {
namespace {

// States look elements up through the table's index: its key must match names exactly when
// the comparison of names does.
TEST(StateLookup, TheIndexKeyAgreesWithTheNameComparison)
{
    // The list mixes names that fold together in unusual ways, such as the Kelvin sign with "k"
    // and the sharp s with "ss", with near misses: a trailing blank, differing invalid bytes and a
    // zero byte inside.
    const std::string names[] = {"Main Web", "MAIN WEB", "main web ", "Stra\xC3\x9F" "e", "STRASSE", "strasse",
                                 "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", "\xE2\x84\xAA", "k", "K", "a\xFF", "A\xFF",
                                 "a\xFE", std::string("a\0b", 3), std::string("A\0B", 3), "", "a"};
    // Every name meets every other in both orders, and itself, so a key that joins too much fails
    // just like one that joins too little.
    for (const auto& a : names)
        for (const auto& b : names)
            EXPECT_EQ(NameKey(a) == NameKey(b), SameNameIgnoringCase(a, b)) << a << " / " << b;
}

TEST(StateLookup, TheFirstOfTwoElementsOfOneNameIsFound)
{
    TWXFabrikor main;
    // The first two lines only fill the place of the header. Label and button share a name apart
    // from its case, and the kind of the result tells which one was found.
    main.LoadLines({"[x]", "", "Object=Label", "Name=Twin", "end", "Object=Button", "Name=TWIN", "end"});
    EXPECT_NE(dynamic_cast<TXLabel*>(main.FindObject("twin")), nullptr);
    EXPECT_EQ(main.FindObject("Twins"), nullptr);
}

}
}
