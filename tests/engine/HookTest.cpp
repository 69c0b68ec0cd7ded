// Hooks: reading hook blocks, selection by Source, the pattern tests, and firing: every match
// in list order, the last address hook deciding the cancel, silent status hooks, the count
// taken once per event, and hooks that run unrestricted inside a restricted execution.
#include "engine/ActionList.h"
#include "engine/Elements.h"
#include "engine/Hooks.h"
#include "support/RecordingElements.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace fab::test {
namespace {

// One hook as the text of its lines. Fuzzy and Cancel are strings because they are written into
// the block unchanged. By default a hook compares exactly and does not cancel.
struct THookSpec {
    std::string Pattern;
    std::string Source;
    std::string Fuzzy = "0";
    std::string Cancel = "0";
    std::string Mark;  // the text the hook's action sets in Box, so the log shows who fired
};

TLines HookBlock(const std::vector<THookSpec>& hooks)
{
    TLines lines{"Object=Hooks"};
    for (const THookSpec& h : hooks) {
        // The reader steps over the line that follows Hook, whatever it holds. The filler takes
        // that place; without it the Source line would be lost and the hook would answer to no
        // event.
        const TLines hook{"Hook=" + h.Pattern, "; unread", "Source=" + h.Source, "Fuzzy=" + h.Fuzzy,
                          "Cancel=" + h.Cancel, "Target=Box", "Command=Set Text", "Parameter=" + h.Mark, "end"};
        lines.insert(lines.end(), hook.begin(), hook.end());
    }
    lines.push_back("end");
    return lines;
}

// An edit whose "Set Text" calls back into the test, standing for a command that raises a
// browser event before it returns.
class TCallbackEdit : public TXEdit {
public:
    using TXEdit::TXEdit;
    // A test has to set the callback before the command runs, since calling an empty std::function
    // throws.
    void SetTextCommand(const std::string& p) override { OnSetText(p); }
    std::function<void(const std::string&)> OnSetText;
};

// Puts a hook list next to two targets in a recording main. Commands to Box land in the log and
// show which hook fired, in what order. Commands to Fire run test code in the middle of an event,
// which is how the nested cases are made.
class HookTest : public testing::Test {
protected:
    HookTest() : m_hooks(m_main.Main->Own(std::make_unique<TXHooks>(*m_main.Main)))
    {
        m_main.Load({"Object=Edit", "Name=Box", "end"});
        m_fire = &m_main.Main->Own(std::make_unique<TCallbackEdit>(*m_main.Main));
        m_fire->ElementName = "Fire";
        // The element is built by hand and not read from a block, so it must be registered here
        // for "Target=Fire" to find it.
        m_main.Main->Elements.Add("Fire", m_fire);
    }

    void Read(const TLines& lines)
    {
        size_t index = 0;
        m_hooks.ReadBlock(lines, index, ModeLoad);
        // Reading must stop on the block's own closing "end", not behind it and not at the "end"
        // of an inner hook.
        EXPECT_EQ(index, lines.size() - 1);
    }

    void ReadHooks(const std::vector<THookSpec>& hooks) { Read(HookBlock(hooks)); }

    // Builds the log expected when the hooks with these marks fire in this order, and nothing else
    // happens.
    static TCommandLog Fired(std::initializer_list<const char*> marks)
    {
        TCommandLog log;
        for (const char* mark : marks)
            log.push_back(std::string("Box.SetTextCommand(") + mark + ")");
        return log;
    }

    // Declared before m_hooks, as members are initialized in this order and the hook list is
    // created inside this main.
    TRecordingMain m_main;
    TXHooks& m_hooks;
    TCallbackEdit* m_fire = nullptr;
};

// A repeated key counts with its last value, and only the exact text "1" means true: "true" and "
// 1" both give false. The pattern keeps everything after the first equals sign, and an empty one
// still makes a hook.
TEST_F(HookTest, ReadsPatternsKeysAndStepsOverTheLineAfterHook)
{
    Read(TLines{
        "Object=Hooks",
        "Stray=before any hook",
        "Hook=http://a/=b",
        "Source=URL",  // unread: the hook has no Source from it
        "Target=Box", "Fuzzy=1", "Fuzzy=true", "Cancel=0", "Cancel=1", "Command=Set Text", "Other=1", "end",
        "Stray=between hooks",
        "Hook=",
        "",
        "Source=Title Change", "Fuzzy= 1", "Source=Status", "end",
        "end",
    });
    ASSERT_EQ(m_hooks.Count(), 2u);
    EXPECT_EQ(m_hooks.GetPattern(0), "http://a/=b");
    const TXHookAction& first = *m_hooks.GetAction(0);
    EXPECT_EQ(first.Source, "");
    EXPECT_FALSE(first.Fuzzy);
    EXPECT_TRUE(first.Cancel);
    EXPECT_EQ(first.Target, "Box");
    EXPECT_EQ(first.Command, "Set Text");
    EXPECT_EQ(m_hooks.GetPattern(1), "");
    EXPECT_EQ(m_hooks.GetAction(1)->Source, "Status");
    EXPECT_FALSE(m_hooks.GetAction(1)->Fuzzy);
}

// The lines run out inside the hook, and the reader reports this instead of keeping half a hook.
TEST_F(HookTest, HookWithoutItsEndIsAReadingError)
{
    size_t index = 0;
    EXPECT_THROW(m_hooks.ReadBlock({"Object=Hooks", "Hook=x", "", "Source=URL"}, index, ModeLoad), EDescriptionError);
}

// The three events test the source in different ways: an address hook must begin with "URL", a
// title hook must equal "Title Change", and a status hook needs "Status" anywhere in the text.
// "URL Status" therefore answers to two events.
TEST(HookSelection, SourceSelectsTheEventsCaseIncluded)
{
    struct {
        const char* Source;
        bool Url, Title, Status;
    } const cases[] = {
        {"URL", true, false, false},           {"URL and Cancel", true, false, false},
        {"Silent URL", false, false, false},   {"url", false, false, false},
        {" URL", false, false, false},         {"Title Change", false, true, false},
        {"title change", false, false, false}, {"Title Change ", false, false, false},
        {"Status", false, false, true},        {"Silent Status", false, false, true},
        {"My Status Bar", false, false, true}, {"status", false, false, false},
        {"URL Status", true, false, true},     {"", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HookSelects(c.Source, THookEvent::Url), c.Url) << c.Source;
        EXPECT_EQ(HookSelects(c.Source, THookEvent::Title), c.Title) << c.Source;
        EXPECT_EQ(HookSelects(c.Source, THookEvent::Status), c.Status) << c.Source;
    }
}

// The empty pattern is the special case: as a fuzzy one it finds nothing, not even in an empty
// text, while as an exact one it matches only the empty text.
TEST(HookPattern, FuzzyFindsExactEquals)
{
    struct {
        const char* Pattern;
        bool Fuzzy;
        const char* Text;
        bool Match;
    } const cases[] = {
        {"example", true, "http://example.org/", true}, {"example", false, "http://example.org/", false},
        {"http://example.org/", false, "http://example.org/", true},
        {"EXAMPLE", true, "http://example.org/", false}, {"http://Example.org/", false, "http://example.org/", false},
        {"", true, "", false}, {"", true, "anything", false}, {"", false, "", true}, {"", false, "x", false},
        {"longer than text", true, "longer", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HookMatches(c.Pattern, c.Fuzzy, c.Text), c.Match) << c.Pattern << " / " << c.Text;
}

TEST_F(HookTest, EveryMatchFiresInOrderAndTheLastAddressHookDecides)
{
    ReadHooks({{"a.org", "URL", "1", "1", "cancels"},
          {"http://a.org/", "URL", "0", "0", "allows"},
          {"a.org", "URL", "1", "1", "cancels again"},
          {"b.org", "URL", "1", "0", "other site"},
          {"a.org", "Title Change", "1", "0", "title"},
          {"a.org", "Status", "1", "0", "status"}});
    // Three of the six hooks match. The cancel goes on, off and on again, and the last value is
    // returned.
    EXPECT_TRUE(m_hooks.RunUrlHooks("http://a.org/"));
    EXPECT_EQ(m_main.TakeLog(), Fired({"cancels", "allows", "cancels again"}));
    // With a longer address the exact hook drops out, and the two fuzzy ones still find their
    // text.
    EXPECT_TRUE(m_hooks.RunUrlHooks("http://a.org/x"));
    EXPECT_EQ(m_main.TakeLog(), Fired({"cancels", "cancels again"}));
    // The event arrives already cancelled, and the only matching hook has Cancel=0, which lifts
    // that.
    EXPECT_FALSE(m_hooks.RunUrlHooks("http://b.org/", true));
    EXPECT_EQ(m_main.TakeLog(), Fired({"other site"}));
}

TEST_F(HookTest, LaterHookWithoutCancelClearsAnEarlierCancel)
{
    ReadHooks({{"x", "URL", "1", "1", "first"}, {"x", "URL", "1", "0", "second"}});
    EXPECT_FALSE(m_hooks.RunUrlHooks("x"));
    EXPECT_EQ(m_main.TakeLog(), Fired({"first", "second"}));
}

// The first hook is not selected because its source does not begin with "URL", the second because
// "xy" is not exactly "x". With nothing fired, the received value comes back in both directions.
TEST_F(HookTest, WithoutAFiringHookTheCancelStaysAsReceived)
{
    ReadHooks({{"x", "Silent URL", "1", "0", "never"}, {"x", "URL", "0", "0", "exact only"}});
    EXPECT_TRUE(m_hooks.RunUrlHooks("xy", true));
    EXPECT_FALSE(m_hooks.RunUrlHooks("xy", false));
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{});
}

// The hook has neither target nor command, so the log could not show it. Only the returned cancel
// tells that it counted.
TEST_F(HookTest, HookWhoseActionDoesNothingStillDecidesTheCancel)
{
    Read(TLines{"Object=Hooks", "Hook=x", "", "Source=URL", "Cancel=1", "end", "end"});
    EXPECT_TRUE(m_hooks.RunUrlHooks("x"));
}

TEST_F(HookTest, TitleAndStatusHooksLeaveTheCancelAloneAndOnlyStatusHearsSilent)
{
    ReadHooks({{"T", "Title Change", "0", "1", "title"},
          {"busy", "Status", "1", "1", "loud"},
          {"loading", "Silent Status", "1", "0", "quiet"},
          {"T", "Silent URL Title Change", "0", "0", "never"}});
    m_hooks.RunTitleHooks("T");
    EXPECT_EQ(m_main.TakeLog(), Fired({"title"}));
    // For status events the result does not come from Cancel. It is true here because a silent
    // hook fired, and false below although the loud hook has Cancel=1.
    EXPECT_TRUE(m_hooks.RunStatusHooks("busy loading"));
    EXPECT_EQ(m_main.TakeLog(), Fired({"loud", "quiet"}));
    EXPECT_FALSE(m_hooks.RunStatusHooks("busy"));
    EXPECT_EQ(m_main.TakeLog(), Fired({"loud"}));
    // A source that mixes the words matches neither rule: it does not begin with "URL" and is not
    // equal to "Title Change".
    EXPECT_FALSE(m_hooks.RunUrlHooks("T"));
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{});
}

TEST_F(HookTest, HooksAddedWhileAnEventRunsWaitForTheNextEvent)
{
    // Every run of the command appends one more hook that matches the very event being handled.
    m_fire->OnSetText = [this](const std::string&) { ReadHooks({{"go", "URL", "0", "0", "added"}}); };
    Read(TLines{"Object=Hooks", "Hook=go", "", "Source=URL", "Target=Fire", "Command=Set Text", "end", "end"});
    m_hooks.RunUrlHooks("go");
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{});
    EXPECT_EQ(m_hooks.Count(), 2u);
    // Now two hooks were there at the start. The first adds a third, the second writes the log
    // entry, and the new one waits again, so there is one entry and a count of 3.
    m_hooks.RunUrlHooks("go");
    EXPECT_EQ(m_main.TakeLog(), Fired({"added"}));
    EXPECT_EQ(m_hooks.Count(), 3u);
}

// Reading a block does not replace the hooks read before, nor does it drop equal ones.
TEST_F(HookTest, ReadingAgainAppendsCopiesThatEachFire)
{
    const TLines block = HookBlock({{"x", "URL", "0", "0", "copy"}});
    for (int i = 0; i < 3; ++i)
        Read(block);
    m_hooks.RunUrlHooks("x");
    EXPECT_EQ(m_main.TakeLog(), Fired({"copy", "copy", "copy"}));
}

TEST_F(HookTest, HooksFireUnrestrictedInsideARestrictedExecution)
{
    // A restricted page's command raises an address event; the hook answers to the browser.
    m_fire->OnSetText = [this](const std::string& p) { m_hooks.RunUrlHooks(p); };
    Read(TLines{"Object=Hooks", "Hook=run", "", "Source=URL", "Target=Main Dialog", "Command=Exec Program",
                "Parameter=tool", "end", "end"});
    TXActionList& list = m_main.Main->Own(std::make_unique<TXActionList>(*m_main.Main));
    // The first action raises the address event from within the restricted run. The second tries
    // the program command directly, with the same restriction.
    for (const char* command : {"Set Text", "Exec Program"}) {
        TXListAction& action = list.AddAction();
        action.Target = std::string(command) == "Set Text" ? "Fire" : "Main Dialog";
        action.Command = command;
        action.Parameter = "run";
    }
    list.Run("", TExecution{.Restricted = true});
    // Only the hook's "tool" is in the log. The direct command with "run" was refused, so the hook
    // did not inherit the restriction and did not lift it for the rest of the list either.
    EXPECT_EQ(m_main.TakeLog(), TCommandLog{"Main Dialog.ExecProgram(tool)"});
}

TEST_F(HookTest, HookThatKeepsRaisingItsOwnEventIsBounded)
{
    int raised = 0;
    // Each firing raises the same status again before it returns, so the calls nest deeper and
    // deeper until the bound refuses the next one.
    m_fire->OnSetText = [&](const std::string& p) {
        ++raised;
        m_hooks.RunStatusHooks(p);
    };
    Read(TLines{"Object=Hooks", "Hook=again", "", "Source=Status", "Target=Fire", "Command=Set Text",
                "Parameter=again", "end", "end"});
    m_hooks.RunStatusHooks("again");
    EXPECT_EQ(raised, 64);
    // The bound is per nesting, not for the rest of the run.
    raised = 0;
    // The full 64 are reached again, so the depth has been counted back down as the nested calls
    // returned.
    m_hooks.RunStatusHooks("again");
    EXPECT_EQ(raised, 64);
}

// Both views get a hook with the same pattern but different marks and cancels. A mix-up of the two
// lists would show in the log and in the result.
TEST_F(HookTest, WebViewBlocksHandTheirHooksToTheirLists)
{
    TLines lines{"Object=Web"};
    for (const std::string& line : HookBlock({{"x", "URL", "0", "0", "main"}}))
        lines.push_back(line);
    lines.insert(lines.end(), {"end", "Object=Toolweb", "Name=Side"});
    for (const std::string& line : HookBlock({{"x", "URL", "0", "1", "side"}}))
        lines.push_back(line);
    lines.push_back("end");
    m_main.Load(lines);

    ASSERT_NE(m_main.Main->MainWeb->Hooks, nullptr);
    EXPECT_FALSE(m_main.Main->MainWeb->Hooks->RunUrlHooks("x"));
    EXPECT_EQ(m_main.TakeLog(), Fired({"main"}));
    auto* side = dynamic_cast<TXToolWeb*>(m_main.Main->FindObject("Side"));
    ASSERT_NE(side, nullptr);
    ASSERT_NE(side->Hooks, nullptr);
    EXPECT_TRUE(side->Hooks->RunUrlHooks("x"));
    EXPECT_EQ(m_main.TakeLog(), Fired({"side"}));
}

}
}
