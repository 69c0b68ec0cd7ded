// Variable tokens: project variables, the built-in words, element texts and addresses,
// the seam for the parameter tokens of action lists, and the bounds.
#include "engine/Elements.h"
#include "engine/Expansion.h"
#include "engine/Fabrikor.h"
#include "engine/GlobalVars.h"
#include "platform/ProcessFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace fab {
namespace {

// Stands in for an element that shows a text. The value is a plain member, so a test can set it
// without a widget, and the expansion reads it through the same virtual call as in the program.
template<typename Base>
class TTextDouble : public Base {
public:
    using Base::Base;
    std::string TextValue() override { return Text; }
    std::string Text;
};

// The same for elements with an address, so no browser has to navigate to give them one.
template<typename Base>
class TUrlDouble : public Base {
public:
    using Base::Base;
    std::string UrlValue() override { return Url; }
    std::string Url;
};

// Makes the loader create the doubles, so the elements are still registered under their names by
// the ordinary reading of blocks. Kinds not overridden here come from the base factory.
class TValueFactory : public TElementFactory {
public:
    std::unique_ptr<TXMainWeb> MakeMainWeb(TWXFabrikor& o) override { return std::make_unique<TUrlDouble<TXMainWeb>>(o); }
    std::unique_ptr<TXToolWeb> MakeToolWeb(TWXFabrikor& o) override { return std::make_unique<TUrlDouble<TXToolWeb>>(o); }
    std::unique_ptr<TXLabel> MakeLabel(TWXFabrikor& o) override { return std::make_unique<TTextDouble<TXLabel>>(o); }
    std::unique_ptr<TXEdit> MakeEdit(TWXFabrikor& o) override { return std::make_unique<TTextDouble<TXEdit>>(o); }
};

// Loads one set of variables and elements for all tests. BaseDir is a global, so the constructor
// saves it and the destructor puts it back for the tests that follow.
class Expansion : public testing::Test {
protected:
    Expansion() : Main(std::make_unique<TValueFactory>())
    {
        m_savedBaseDir = BaseDir;
        BaseDir = "/tmp/WXTemp1/";
        // The variables are chosen for their edge cases: one named like a built-in word, one with
        // a dot in its name, one that begins with a dot, one that names itself, two that name each
        // other, and two that hold half a token marker each.
        Main.LoadLines({"Wyvrax=V3.0", "", "Object=GlobalVars", "Home=start.htm", "Empty=", "state=-var",
                        ".hidden=dot", "a.b=never", "self=<_self_>", "ping=<_pong_>", "pong=<_ping_>",
                        "both=<_Home_>/<_state_>", "open=<", "close=_>", "param1=global", "end",
                        "Object=Label", "Name=Caption", "end", "Object=Edit", "Name=Search", "end",
                        "Object=Toolweb", "Name=Side", "end", "Object=Panel", "Name=Tools", "end"});
        // The doubles exist only after loading, so their values are set here. The main web view is
        // there without a block of its own.
        Text("Caption") = "Title";
        Text("Search") = "cats";
        Url("Main Web") = "http://127.0.0.1/main";
        Url("Side") = "http://127.0.0.1/side";
    }
    ~Expansion() override { BaseDir = m_savedBaseDir; }

    // Returns a reference into the double, so a test can also change the value. A name that
    // belongs to neither kind ends in std::bad_cast.
    std::string& Text(const std::string& name)
    {
        TXWyv* element = Main.FindObject(name);
        if (auto* label = dynamic_cast<TTextDouble<TXLabel>*>(element))
            return label->Text;
        return dynamic_cast<TTextDouble<TXEdit>&>(*element).Text;
    }
    std::string& Url(const std::string& name)
    {
        TXWyv* element = Main.FindObject(name);
        if (auto* web = dynamic_cast<TUrlDouble<TXMainWeb>*>(element))
            return web->Url;
        return dynamic_cast<TUrlDouble<TXToolWeb>&>(*element).Url;
    }
    std::string Expand(const std::string& text) { return Main.MainDialog->ExpandVariables(text); }

    TWXFabrikor Main;

private:
    std::string m_savedBaseDir;
};

TEST_F(Expansion, ReplacesEveryKindOfToken)
{
    Main.CurrentState = "Popped";
    // Variable names are case-sensitive, words and object names are not: <_STATE_> gives only the
    // word's "Popped", while <_state_> also finds the variable and gives "Popped-var". A name with
    // a dot inside is taken as object and property, so a.b is never looked up as a variable.
    // Unknown names give an empty text. A closing marker in front of the first opening one ends
    // the expansion, which leaves the rest as it stands.
    const struct {
        const char* Text;
        const char* Result;
    } cases[] = {
        {"plain text", "plain text"},
        {"<_Home_>", "start.htm"},
        {"<_home_>", ""},
        {"<_HOME_>x", "x"},
        {"a<_Empty_>b", "ab"},
        {"<_State_>|<_STATE_>", "Popped|Popped"},
        // A variable named like a word: the word's text stands in front of the variable's.
        {"<_state_>", "Popped-var"},
        {"<_currentdir_>\\page.htm", "/tmp/WXTemp1\\page.htm"},
        {"<_CurrentDir_>", "/tmp/WXTemp1"},
        {"<_Main Web.url_>", "http://127.0.0.1/main"},
        {"<_main web.URL_>", "http://127.0.0.1/main"},
        {"<_SIDE.Url_>", "http://127.0.0.1/side"},
        {"<_Caption.text_>", "Title"},
        {"q=<_search.TEXT_>&x", "q=cats&x"},
        {"<_Caption.url_>", ""},
        {"<_Side.text_>", ""},
        {"<_Tools.text_>", ""},
        {"<_Search.value_>", ""},
        {"<_Search.text.more_>", ""},
        {"<_Nobody.text_>", ""},
        {"<_a.b_>", ""},
        {"<_.hidden_>", "dot"},
        {"<_.text_>", ""},
        {"<_unknown_>", ""},
        {"<__>", ""},
        {"x<_>y", "xy"},
        {"<_Home_><_Home_>", "start.htmstart.htm"},
        {"<_both_>", "start.htm/Popped-var"},
        {"_><_Home_>", "_><_Home_>"},
        {"<_Home_", "<_Home_"},
        {"a<_b", "a<_b"},
        {"<_Home_>_><_Home_>", "start.htm_><_Home_>"},
        {"<_Home_> <_x", "start.htm <_x"},
        // Inserted text is expanded in turn, also where it joins the text around it.
        {"<_open_>_Home_>", "start.htm"},
        {"<<_open_>_Home_>", "<start.htm"},
        {"<_Home<_close_>", ""},
        {"<_param1_>", "global"},
        {"<_param0_>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.Text), c.Result) << c.Text;
}

TEST_F(Expansion, TheStateIsEmptyBeforeAnyAndTheTextIsNotChanged)
{
    const std::string text = "<_state_>|<_Home_>";
    // No state has been entered, so the word adds an empty text and only the variable's "-var"
    // remains.
    EXPECT_EQ(Expand(text), "-var|start.htm");
    EXPECT_EQ(text, "<_state_>|<_Home_>");
}

TEST_F(Expansion, LiveValuesAreReadAtTheMomentOfExpansion)
{
    EXPECT_EQ(Expand("<_Search.text_>"), "cats");
    Text("Search") = "dogs";
    EXPECT_EQ(Expand("<_Search.text_>"), "dogs");
}

TEST_F(Expansion, SelfReferenceStopsAtTheBound)
{
    EXPECT_EQ(Expand("<_self_>"), "<_self_>");
    // Every replacement swaps ping and pong, so the text ends on ping again only after an even
    // number of them. The expected text thus depends on the bound being even.
    EXPECT_EQ(Expand("a<_ping_>b"), "a<_ping_>b");
}

TEST_F(Expansion, StopsAfterTheBoundOfReplacedTokens)
{
    std::string text;
    for (int i = 0; i < MaxExpandedTokens + 5; ++i)
        text += "<_Home_>";
    const std::string result = Expand(text);
    EXPECT_EQ(result.substr(0, 9 * 3), "start.htmstart.htmstart.htm");
    // Each replaced token becomes the 9 characters of "start.htm". The 5 tokens beyond the bound
    // stay as written, with 8 characters each.
    EXPECT_EQ(result.size(), static_cast<size_t>(MaxExpandedTokens) * 9 + 5 * 8);
}

TEST_F(Expansion, NeverGrowsPastTheSizeBound)
{
    TWXFabrikor main;
    // Each token brings in a kilobyte and two more tokens: the size bound comes long
    // before the token bound.
    main.LoadLines({"h", "", "Object=GlobalVars", "x=" + std::string(1000, 'y') + "<_x_><_x_>", "end"});
    const std::string result = main.MainDialog->ExpandVariables("<_x_>");
    EXPECT_LE(result.size(), MaxExpandedSize);
    // The lower limit shows that the expansion really ran up to the size bound and did not stop
    // early. Each step adds 1005 characters: 1010 come in and the token's 5 go.
    EXPECT_GT(result.size(), MaxExpandedSize / 2);
    const std::string big(MaxExpandedSize + 10, 'z');
    // The bound limits growth only. A text that is already longer is not cut, and a token that
    // shrinks it is still replaced.
    EXPECT_EQ(main.MainDialog->ExpandVariables(big + "<_none_>"), big);
}

TEST_F(Expansion, TheExtraTestComesLastAndStandsInFront)
{
    Main.CurrentState = "S";
    std::vector<std::string> asked;
    // Records each name it is asked for, which shows both the order and the names that never get
    // here.
    const auto extra = [&](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name == "state")
            return std::string("extra:");
        return std::nullopt;
    };
    // For "state" all three sources answer, and the one asked last stands first: the extra text,
    // then the state "S", then the variable's "-var". The nullopt for "zz" leaves an empty text.
    EXPECT_EQ(ExpandTokens(Main, "<_state_><_Side.url_><_zz_>", extra), "extra:S-varhttp://127.0.0.1/side");
    // Names with an object part never reach the extra test.
    EXPECT_EQ(asked, (std::vector<std::string>{"state", "zz"}));
}

TEST_F(Expansion, AnErrorOfTheExtraTestLeavesTheExpansion)
{
    const auto failing = [](const std::string&) -> std::optional<std::string> { throw std::out_of_range("bad"); };
    EXPECT_THROW(ExpandTokens(Main, "<_param_>", failing), std::out_of_range);
    // Without a token the function is never called, so it cannot throw.
    EXPECT_EQ(ExpandTokens(Main, "no tokens", failing), "no tokens");
}

TEST(ExpansionWords, LowerCasingTouchesOnlyAsciiLetters)
{
    // The two bytes in the middle are one UTF-8 letter with a lower-case form, and they must stay.
    // The signs at the end are direct neighbours of the letter ranges in ASCII, where a limit that
    // is off by one would show.
    EXPECT_EQ(AsciiLower("StAtE \xC3\x84 Z@[`{"), "state \xC3\x84 z@[`{");
}

TEST(ExpansionWords, CurrentDirIsEmptyWithoutABaseFolder)
{
    // This test runs outside the fixture, so it has to save and restore the global itself.
    const std::string saved = BaseDir;
    BaseDir.clear();
    TWXFabrikor main;
    EXPECT_EQ(main.MainDialog->ExpandVariables("[<_currentdir_>]"), "[]");
    BaseDir = saved;
}

}
}
