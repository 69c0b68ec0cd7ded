// The shared trim and case rules, at the bytes where the callers' texts differ: NUL and other
// controls, DEL, and UTF-8.
#include "platform/PlainText.h"

#include <gtest/gtest.h>

#include <string>

namespace fab::test {
namespace {

using namespace std::string_literals;

TEST(PlainTextTest, TrimmedCutsOnlyTheGivenBlanksAtBothEnds)
{
    const struct {
        std::string Text;
        std::string_view Blanks;
        std::string Trimmed;
    } cases[]{
        {" \t\r\nword \t\r\n", LineBlanks, "word"},
        {"\x0b word\x0c", LineBlanks, "\x0b word\x0c"},
        {"\0\x01\x1f a b\x20\0"s, ControlsAndBlanks, "a b"},
        {"\x7f" "a\x7f", ControlsAndBlanks, "\x7f" "a\x7f"},
        {"\0 \x10"s, ControlsAndBlanks, ""},
        {"", LineBlanks, ""},
        {"\xC3\xA4 ", LineBlanks, "\xC3\xA4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trimmed(c.Text, c.Blanks), c.Trimmed) << testing::PrintToString(c.Text);
}

TEST(PlainTextTest, AsciiLowerLeavesEverythingButTheLettersAToZ)
{
    EXPECT_EQ(AsciiLower("StAtE \xC3\x84 Z@[`{"), "state \xC3\x84 z@[`{");
}

TEST(PlainTextTest, CaseFoldedFoldsUnicodeLetters)
{
    EXPECT_EQ(CaseFolded("\xC3\x84pfel"), CaseFolded("\xC3\xA4PFEL"));
    EXPECT_EQ(CaseFolded("Stra\xC3\x9F" "e"), "strasse");
}

}
}
