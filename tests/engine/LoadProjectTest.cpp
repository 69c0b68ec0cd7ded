// The top-level scan: which blocks make which elements, what each element is offered, and
// the errors of a first reading.
#include "support/DescriptionBuilder.h"
#include "support/ScratchDir.h"
#include "engine/ActionList.h"
#include "engine/Action.h"
#include "engine/Behaviour.h"
#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "engine/GlobalVars.h"
#include "engine/Hooks.h"

#include <gtest/gtest.h>

#include <memory>

namespace fab {
namespace {

using TLog = std::vector<std::string>;

// Writes "<kind>:<line>" for every key line offered, and "<kind>:new" when made. "Top"
// converts its value, as the element kinds' number keys do.
template<typename Base>
class TKeyRecorder : public Base {
public:
    // The base is built first, so "new" is logged once the element itself exists. The log is held
    // by reference and has to outlive the element.
    TKeyRecorder(TWXFabrikor& owner, TLog& log, std::string kind) : Base(owner), m_log(log), m_kind(std::move(kind))
    {
        m_log.push_back(m_kind + ":new");
    }
    // The line is logged before anything can throw, so a line with a bad value still shows up.
    // Lines applied in a mode other than ModeLoad carry the mark " @2", which lets a test tell a
    // replayed key from a first reading.
    void ApplyKey(const std::string& line, int mode) override
    {
        m_log.push_back(m_kind + ":" + line + (mode == ModeLoad ? "" : " @2"));
        // StrToInt is called just for the exception it throws on a malformed number; its result is
        // dropped, and the base then handles the line as usual.
        if (NameOf(line) == "Top")
            StrToInt(ValueOf(line));
        Base::ApplyKey(line, mode);
    }

protected:
    TLog& m_log;
    std::string m_kind;
};

// Replaces EnableButton with a log entry, which shows when the reader calls it: after the last key
// of the block, once per button in the cases below.
class TRecordingButton : public TKeyRecorder<TXButton> {
public:
    using TKeyRecorder::TKeyRecorder;
    void EnableButton() override { m_log.push_back(m_kind + ":enabled"); }
};

// Hands the reader recording elements in place of the plain ones, so the log shows both the order
// in which elements are made and the lines each one is offered.
class TLoggingFactory : public TElementFactory {
public:
    explicit TLoggingFactory(TLog& log) : m_log(log) { }
    std::unique_ptr<TXMainDialog> MakeMainDialog(TWXFabrikor& o) override { return Make<TXMainDialog>(o, "MainDialog"); }
    std::unique_ptr<TXMainWeb> MakeMainWeb(TWXFabrikor& o) override { return Make<TXMainWeb>(o, "Web"); }
    std::unique_ptr<TXToolWeb> MakeToolWeb(TWXFabrikor& o) override { return Make<TXToolWeb>(o, "Toolweb"); }
    std::unique_ptr<TXPanel> MakePanel(TWXFabrikor& o) override { return Make<TXPanel>(o, "Panel"); }
    std::unique_ptr<TXLabel> MakeLabel(TWXFabrikor& o) override { return Make<TXLabel>(o, "Label"); }
    std::unique_ptr<TXEdit> MakeEdit(TWXFabrikor& o) override { return Make<TXEdit>(o, "Edit"); }
    std::unique_ptr<TXButton> MakeButton(TWXFabrikor& o) override
    {
        return std::make_unique<TRecordingButton>(o, m_log, "Button");
    }
    // A state is made by the base factory and not wrapped in a recorder, so its creation is logged
    // but none of its lines are.
    std::unique_ptr<TXState> MakeState(TWXFabrikor& o) override
    {
        m_log.push_back("State:new");
        return TElementFactory::MakeState(o);
    }

private:
    // T is the plain element type and kind the prefix of its log entries. The recorder derives
    // from T, so its pointer converts to the one the factory has to return.
    template<typename T>
    std::unique_ptr<T> Make(TWXFabrikor& owner, const char* kind)
    {
        return std::make_unique<TKeyRecorder<T>>(owner, m_log, kind);
    }

    TLog& m_log;
};

// A main window whose elements log what they are offered; the fixed elements' own "new"
// entries are dropped, so the log starts with the description.
struct LoggedMain {
    // Building Main already makes the fixed dialog and web through the factory; the body runs
    // after that and empties the log.
    LoggedMain() : Main(std::make_unique<TLoggingFactory>(Log)) { Log.clear(); }
    void Load(const TLines& lines) { Main.LoadLines(lines, "Config.WYV"); }

    // Log must stay ahead of Main. Members are built in this order and destroyed in reverse, and
    // the factory writes to Log from Main's constructor on.
    TLog Log;
    TWXFabrikor Main;
};

TLines WithHeader(TLines body)
{
    body.insert(body.begin(), {"Wyvrax=V3.0", "Designer=1"});
    return body;
}

// Log is the complete list of entries expected, so one entry too many fails a case just as a
// missing one does.
struct ScanCase {
    const char* Name;
    TLines Body;
    TLog Log;
};

class TopLevelScan : public testing::TestWithParam<ScanCase> { };

TEST_P(TopLevelScan, MakesAndFeedsElementsInFileOrder)
{
    LoggedMain main;
    main.Load(WithHeader(GetParam().Body));
    EXPECT_EQ(main.Log, GetParam().Log);
}

// Counted from zero, line one is the Object=Label here. It is passed over as an opener, its "a"
// and "end" then lie outside any block, and the first element made is the edit.
TEST(LoadProjectScan, LineOneNeverOpensABlock)
{
    LoggedMain main;
    main.Load({"Wyvrax=V3.0", "Object=Label", "a", "end", "Object=Edit", "e", "end"});
    EXPECT_EQ(main.Log, (TLog{"Edit:new", "Edit:e"}));
}

// Where a nested block has no reader, its opening line is offered as a plain key and its "end"
// closes the element. In UnroutedNestedBlockEndsTheElement the label thus gets "Object=Foo" and
// "b", "c" falls outside, and the edit opens as a block of its own. A kind the scan doesn't make
// is stepped over one line at a time, so the label inside Sounds is still made. The Name of each
// case becomes part of the test's name, so GoogleTest needs it unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(LoadProject, TopLevelScan, testing::Values(
    ScanCase{"EveryKindInFileOrder",
        {"Object=Edit", "e", "end", "Object=Panel", "p", "end", "Object=Toolweb", "t", "end",
         "Object=Label", "l", "end", "Object=Button", "b", "end", "Object=MainDialog", "d", "end",
         "Object=Web", "w", "end"},
        {"Edit:new", "Edit:e", "Panel:new", "Panel:p", "Toolweb:new", "Toolweb:t", "Label:new", "Label:l",
         "Button:new", "Button:b", "Button:enabled", "MainDialog:d", "Web:w"}},
    ScanCase{"KindsCompareCaseIncluded",
        {"Object=button", "Name=x", "end", "object=Button", "end", "Object=Button ", "end"}, {}},
    ScanCase{"KeysOutsideBlocksAreIgnored", {"Name=x", "Top=abc", "end", "Object"}, {}},
    ScanCase{"OtherKindsAreSteppedOverLineByLine",
        {"Object=Sounds", "Click=a.wav", "Object=Label", "k", "end", "j", "end"},
        {"Label:new", "Label:k"}},
    ScanCase{"OtherKindWithoutEndDoesNoHarm", {"Object=Additional", "x=1"}, {}},
    ScanCase{"UnroutedNestedBlockEndsTheElement",
        {"Object=Label", "a", "Object=Foo", "b", "end", "c", "Object=Edit", "end", "end"},
        {"Label:new", "Label:a", "Label:Object=Foo", "Label:b", "Edit:new"}},
    ScanCase{"ButtonActionAndBehaviourAreNotKeys",
        {"Object=Button", "Name=B", "Object=Action", "Target=Main Web", "end",
         "Object=Behaviour", "ActionList=Go", "x", "Object=Action", "Command=Back", "end", "end", "end",
         "k", "end"},
        {"Button:new", "Button:Name=B", "Button:k", "Button:enabled"}},
    ScanCase{"WebHooksAndBehaviourAreNotKeys",
        {"Object=Web", "Object=Hooks", "Hook=a", "x", "Target=t", "end", "end",
         "Object=Behaviour", "end", "w", "end",
         "Object=Toolweb", "Object=Hooks", "end", "v", "end"},
        {"Web:w", "Toolweb:new", "Toolweb:v"}},
    ScanCase{"ControlsHandBehaviourOnButReadNestedActionsAsKeys",
        {"Object=Panel", "Object=Behaviour", "end", "Object=Action", "Target=x", "end", "p", "end"},
        {"Panel:new", "Panel:Object=Action", "Panel:Target=x"}},
    ScanCase{"StateLinesAreStoredNotApplied",
        {"Object=State", "Name=S", "Object=Button", "Name=B", "end", "endState", "Object=Label", "end"},
        {"State:new", "Label:new"}}),
    [](const auto& info) { return info.param.Name; });

// Looks at what the nested readers stored, where the scan cases only show that those lines never
// reach the element as keys.
TEST(LoadProject, NestedBlocksReachTheirReaders)
{
    LoggedMain main;
    // Each nested block takes its own "end": the four after Command=Back close the action, the
    // action list, the behaviour and the button. The line right after ActionList= or Hook= is
    // filler, and the counts below show that it adds nothing.
    main.Load(WithHeader({
        "Object=Button", "Name=B", "Object=Action", "Target=Main Web", "Command=Navigate", "Parameter=a=b", "end",
        "Object=Behaviour", "ActionList=Go", "skipped", "Object=Action", "Command=Back", "end", "end", "end", "end",
        "Object=Web", "Object=Hooks", "Hook=http://x/", "skipped", "Target=Main Web", "end", "end", "end",
        "Object=Toolweb", "Name=T", "Object=Hooks", "Hook=a", "", "end", "Hook=b", "", "end", "end", "end"}));
    auto* button = dynamic_cast<TXButton*>(main.Main.FindObject("B"));
    // Stops the test here if B is absent or no button, since the lines below go through the
    // pointer.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Action->Target, "Main Web");
    EXPECT_EQ(button->Action->Command, "Navigate");
    // The value starts after the first equals sign, so the second one stays part of it.
    EXPECT_EQ(button->Action->Parameter, "a=b");
    // The list was declared as "Go", so the lookup ignores case.
    ASSERT_NE(button->Behaviour->FindActionList("go"), nullptr);
    EXPECT_EQ(button->Behaviour->FindActionList("go")->Actions.size(), 1u);
    ASSERT_EQ(main.Main.MainWeb->Hooks->Count(), 1u);
    EXPECT_EQ(main.Main.MainWeb->Hooks->GetPattern(0), "http://x/");
    auto* toolWeb = dynamic_cast<TXToolWeb*>(main.Main.FindObject("t"));
    ASSERT_NE(toolWeb, nullptr);
    EXPECT_EQ(toolWeb->Hooks->Count(), 2u);
}

// Inside a state an "end" is just another stored line and only endState closes it. Top=x shows
// that nothing is converted on the way, as it would be a malformed number for a panel or a label.
TEST(LoadProject, StatesKeepTheirLinesUpToEndState)
{
    LoggedMain main;
    main.Load(WithHeader({"Object=State", "Title=Popped", "Object=Button", "Name=B", "Top=x", "end", "",
                          "endState", "Object=State", "Name=Empty", "endState"}));
    ASSERT_EQ(main.Main.States.Count(), 2u);
    TXState* popped = main.Main.States.Find("POPPED");
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->ElementName, "Popped");
    // The line that names the state, by Title here and by Name in the second one, is not among its
    // lines, while the blank line is kept.
    EXPECT_EQ(popped->Lines, (TLines{"Object=Button", "Name=B", "Top=x", "end", ""}));
    EXPECT_TRUE(main.Main.States.Find("Empty")->Lines.empty());
    // States are no elements: nothing finds them by name.
    EXPECT_EQ(main.Main.FindObject("Popped"), nullptr);
}

// Both blocks fill one list, and each line adds an entry even if its name is already there: Home,
// the line without a name, Home again and Last make 4. A lookup by name returns the first match,
// so "second" is never the value of Home.
TEST(LoadProject, ProjectVariablesOfEveryBlockCount)
{
    LoggedMain main;
    main.Load(WithHeader({"Object=GlobalVars", "Home=start.htm", "no equals", "Home=second", "end",
                          "Object=GlobalVars", "Last=1", "end"}));
    const TXGlobalVars& vars = *main.Main.GlobalVars;
    ASSERT_EQ(vars.Count(), 4u);
    EXPECT_EQ(vars.GetValue("Home"), "start.htm");
    EXPECT_EQ(vars.GetValue("Last"), "1");
    // A line without an equals sign gets an empty name and the whole line as its value.
    EXPECT_EQ(vars.GetName(1), "");
    EXPECT_EQ(vars.GetValueAt(1), "no equals");
}

TEST(LoadProject, BitmapsRegisterOnceAndPreloadEveryTime)
{
    LoggedMain main;
    TLog fetched;
    // Preload has to be set before Load, because the names are handed to it during the reading.
    main.Main.Bitmaps->Preload = [&](const std::string& name) { fetched.push_back(name); };
    // What stands left of the equals sign plays no part, and a line without one is a file name as
    // a whole. The second name differs from the first only in case, so it is not registered again,
    // yet it is preloaded in its own spelling.
    main.Load(WithHeader({"Object=Bitmaps", "File=Graphics\\a.bmp", "x=GRAPHICS\\A.BMP", "b.png", "end"}));
    EXPECT_EQ(main.Main.Bitmaps->GetCount(), 2u);
    EXPECT_EQ(main.Main.Bitmaps->GetName(0), "Graphics\\a.bmp");
    EXPECT_EQ(fetched, (TLog{"Graphics\\a.bmp", "GRAPHICS\\A.BMP", "b.png"}));
}

// Mentions holds pieces the message must contain, in any order. Conversion says which error is
// due: true for EConvertError, false for EDescriptionError.
struct ErrorCase {
    const char* Name;
    TLines Body;
    std::vector<std::string> Mentions;
    bool Conversion;
};

class FirstReadingErrors : public testing::TestWithParam<ErrorCase> { };

TEST_P(FirstReadingErrors, NameTheFileLineAndText)
{
    LoggedMain main;
    // Both kinds of error are caught in every case, so one of the wrong kind fails with its
    // message. An exception of another type leaves the body, and GoogleTest reports it as a
    // failure.
    try {
        main.Load(WithHeader(GetParam().Body));
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(GetParam().Conversion) << e.what();
        for (const std::string& part : GetParam().Mentions)
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what() << " lacks " << part;
    } catch (const EDescriptionError& e) {
        EXPECT_FALSE(GetParam().Conversion) << e.what();
        for (const std::string& part : GetParam().Mentions)
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what() << " lacks " << part;
    }
}

INSTANTIATE_TEST_SUITE_P(LoadProject, FirstReadingErrors, testing::Values(
    ErrorCase{"ElementWithoutEnd", {"Object=Panel", "Name=P", "Object=Button", "Name=B"},
              {"Config.WYV", "line 3", "Object=Panel", "\"end\""}, false},
    ErrorCase{"NestedBlockWithoutEnd", {"Object=Button", "Object=Action", "Target=x"},
              {"Config.WYV", "line 3", "Object=Button"}, false},
    ErrorCase{"BitmapsWithoutEnd", {"Object=Bitmaps", "a.bmp"}, {"line 3", "Object=Bitmaps"}, false},
    ErrorCase{"StateOpeningLineLast", {"Object=State"}, {"line 3", "Object=State", "endState"}, false},
    ErrorCase{"StateWithoutEndState", {"Object=State", "Name=S", "end"}, {"line 3", "endState"}, false},
    ErrorCase{"MalformedNumber", {"Object=Label", "Name=L", "Top=12 ", "end"},
              {"Config.WYV", "line 5", "'12 '", "Top=12 "}, true},
    ErrorCase{"MalformedNumberInANestedReader", {"Object=Label", "Object=Behaviour", "end", "Top=$", "end"},
              {"line 6", "'$'"}, true}),
    [](const auto& info) { return info.param.Name; });

// Reads the same description in both forms and compares the logs with each other, then one of them
// with the written-out list, so that two equally wrong readings can't pass.
TEST(LoadProject, ReadsAScrambledTwinLikeThePlainOne)
{
    test::ScratchDir dir;
    test::DescriptionBuilder builder;
    // The bytes 93 and 94 are curly quotes in Windows-1252 and must arrive as UTF-8. The leading
    // blank in "Top= 7" is accepted by the conversion, unlike the trailing one in the error cases.
    builder.Block("GlobalVars", {"Home=start.htm"})
        .Block("Panel", {"Name=P~1", "Top= 7"})
        .Block("Button", {"Name=B", "Object=Action", "Target=Main Web", "end", "Caption=\x93Go\x94"})
        .State("Popped", {"Object=Panel", "Name=P~1", "end"});
    LoggedMain plain;
    plain.Main.LoadProject(dir.write("plain/Config.WYV", builder.Plain()).string());
    LoggedMain scrambled;
    scrambled.Main.LoadProject(dir.write("scrambled/Config.WYV", builder.Scrambled("\r")).string());
    EXPECT_EQ(scrambled.Log, plain.Log);
    EXPECT_EQ(plain.Log, (TLog{"Panel:new", "Panel:Name=P~1", "Panel:Top= 7", "Button:new", "Button:Name=B",
                               "Button:Caption=\xE2\x80\x9CGo\xE2\x80\x9D", "Button:enabled", "State:new"}));
    EXPECT_EQ(scrambled.Main.GlobalVars->GetValue("Home"), "start.htm");
    // State lines don't appear in the log, so they are compared here on their own.
    EXPECT_EQ(scrambled.Main.States.Find("Popped")->Lines, (TLines{"Object=Panel", "Name=P~1", "end"}));
}

TEST(LoadProject, MissingDescriptionIsAnErrorNamingIt)
{
    test::ScratchDir dir;
    TWXFabrikor main;
    // The scratch directory exists but nothing was written to it, so the file alone is missing.
    // The message has to hold the full path, not just the file name.
    const std::string name = (dir.path() / "Config.WYV").string();
    try {
        main.LoadProject(name);
        FAIL() << "no error";
    } catch (const EDescriptionError& e) {
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
}

// Without a factory argument the reader must still make the right type for each kind. The casts
// give null for a missing element as well as for one of another type.
TEST(LoadProject, TheDefaultFactoryMakesThePlainElements)
{
    TWXFabrikor main;
    main.LoadLines(WithHeader({"Object=Button", "Name=B", "end", "Object=Edit", "Name=E", "end",
                               "Object=Label", "Name=L", "end", "Object=Panel", "Name=P", "end",
                               "Object=Toolweb", "Name=T", "end"}));
    EXPECT_NE(dynamic_cast<TXButton*>(main.FindObject("B")), nullptr);
    EXPECT_NE(dynamic_cast<TXEdit*>(main.FindObject("E")), nullptr);
    EXPECT_NE(dynamic_cast<TXLabel*>(main.FindObject("L")), nullptr);
    EXPECT_NE(dynamic_cast<TXPanel*>(main.FindObject("P")), nullptr);
    EXPECT_NE(dynamic_cast<TXToolWeb*>(main.FindObject("T")), nullptr);
    auto* button = dynamic_cast<TXButton*>(main.FindObject("B"));
    // Compares addresses: the behaviour has to refer to the very button that owns it.
    EXPECT_EQ(&button->Behaviour->OwnerControl, button);
}

}
}
