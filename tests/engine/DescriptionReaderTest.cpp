// The description as lines, keys and values, and the value conversions.
#include "support/DescriptionBuilder.h"
#include "support/ScratchDir.h"
#include "engine/Description.h"

#include <gtest/gtest.h>

#include <optional>

namespace fab {
namespace {

// Follows a description from raw bytes to values: splitting into lines, decoding each line to
// UTF-8, parting key from value, converting the value, and undoing the scrambling. The file tests
// at the end run these steps together through ReadDescriptionFile, where the header line decides
// whether the rest is descrambled. Most tests walk a table and print the failing input, so a new
// case is usually one more row.
struct SplitCase {
    const char* Name;
    // A std::string, because some cases carry a NUL inside the text.
    std::string Bytes;
    TLines Lines;
};

class SplitLines : public testing::TestWithParam<SplitCase> { };

TEST_P(SplitLines, EndsLinesAtEveryLineEndAndStopsAtNul)
{
    EXPECT_EQ(SplitDescriptionLines(GetParam().Bytes), GetParam().Lines);
}

// CR LF is one line end, but LF CR is two, so "a\n\rb" has an empty line in the middle. The cases
// with a NUL give their length, 9 and 5, since a plain literal would be cut off at the NUL before
// the test began. The last argument names each test after its case, so Name must hold letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Description, SplitLines, testing::Values(
    SplitCase{"Empty", "", {}},
    SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
    SplitCase{"LoneCr", "a\rb\r", {"a", "b"}},
    SplitCase{"LoneLf", "a\nb\n", {"a", "b"}},
    SplitCase{"Mixed", "a\r\n\rb\n\nc", {"a", "", "b", "", "c"}},
    SplitCase{"LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
    SplitCase{"LastLineWithoutEnd", "a\r\nb", {"a", "b"}},
    SplitCase{"OnlyALineEnd", "\r\n", {""}},
    SplitCase{"NulEndsTheText", std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
    SplitCase{"NulAfterCr", std::string("a\r\0\nb", 5), {"a"}},
    SplitCase{"BlanksKept", " a = b \t\r\n", {" a = b \t"}}),
    [](const auto& info) { return info.param.Name; });

TEST(DescriptionText, KeepsUtf8LinesAndReadsOthersAsWindows1252)
{
    // A line that is not valid UTF-8 as a whole is read byte by byte: the cut sequence E2 82
    // becomes two characters. The literals are split before "e" because a hex escape would take
    // that letter as another digit.
    const struct {
        std::string Bytes;
        std::string Utf8;
    } cases[] = {
        {"Caption=Gr\xC3\xBC\xC3\x9F" "e", "Caption=Gr\xC3\xBC\xC3\x9F" "e"},     // valid UTF-8 stays
        {"Caption=Gr\xFC\xDF" "e", "Caption=Gr\xC3\xBC\xC3\x9F" "e"},             // Latin-1 range
        {"Price=\x80 5", "Price=\xE2\x82\xAC 5"},                                  // euro sign
        {"Quote=\x93x\x94", "Quote=\xE2\x80\x9Cx\xE2\x80\x9D"},
        {"Unassigned=\x81", "Unassigned=\xC2\x81"},
        {"Overlong=\xC0\xAF", "Overlong=\xC3\x80\xC2\xAF"},                       // not UTF-8: 1252
        {"Surrogate=\xED\xA0\x80", "Surrogate=\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"Cut=\xE2\x82", "Cut=\xC3\xA2\xE2\x80\x9A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeDescriptionLine(c.Bytes), c.Utf8) << c.Bytes;
    // Each line is judged on its own.
    EXPECT_EQ(SplitDescriptionLines("a=\xC3\xBC\r\nb=\xFC"), (TLines{"a=\xC3\xBC", "b=\xC3\xBC"}));
}

TEST(DescriptionText, SplitsKeyAndValueAtTheFirstEqualsSign)
{
    // A line without an equals sign has an empty key and is all value, which is how "end" is read.
    // Blanks around key and value are kept.
    const struct {
        std::string Line, Key, Value;
    } cases[] = {
        {"Name=B1", "Name", "B1"},
        {"Parameter=a=b", "Parameter", "a=b"},
        {"end", "", "end"},
        {"=x", "", "x"},
        {"Key=", "Key", ""},
        {" Name = B1 ", " Name ", " B1 "},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameOf(c.Line), c.Key) << c.Line;
        EXPECT_EQ(ValueOf(c.Line), c.Value) << c.Line;
    }
}

TEST(DescriptionValues, BooleanIsTrueOnlyForExactlyOne)
{
    EXPECT_TRUE(StrToBool("1"));
    for (const char* value : {"", "0", " 1", "1 ", "01", "true", "2", "-1"})
        EXPECT_FALSE(StrToBool(value)) << value;
}

TEST(DescriptionValues, IntegerConversionAcceptsExactlyTheDescriptionsForms)
{
    // Decimal numbers must fit a signed 32-bit int. Hexadecimal ones may use all 32 bits and wrap,
    // so $FFFFFFFF is -1, and they take no sign. A leading zero does not mean octal: "010" is ten.
    // Blanks may lead but not follow, and a tab is refused in both places.
    const struct {
        const char* Text;
        // Empty where the conversion has to throw. The lowest int is written as -2147483647 - 1
        // because 2147483648 does not fit an int.
        std::optional<int> Value;
    } cases[] = {
        {"0", 0}, {"42", 42}, {"-42", -42}, {"+7", 7}, {"007", 7}, {"010", 10},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"0000000000002147483647", 2147483647},
        {"$1F", 31}, {"x1f", 31}, {"X1F", 31}, {"0x1F", 31}, {"0XfF", 255},
        {"$FFFFFFFF", -1}, {"$80000000", -2147483647 - 1}, {"$7FFFFFFF", 2147483647},
        {"$000000000FF", 255},
        {" 5", 5}, {"   $10", 16}, {"  -3", -3},
        {"", std::nullopt}, {" ", std::nullopt}, {"5 ", std::nullopt}, {"-", std::nullopt},
        {"+", std::nullopt}, {"$", std::nullopt}, {"0x", std::nullopt}, {"x", std::nullopt},
        {"-$1F", std::nullopt}, {"+0x1", std::nullopt}, {"$-1", std::nullopt},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt}, {"$100000000", std::nullopt},
        {"1.5", std::nullopt}, {"12a", std::nullopt}, {"$1G", std::nullopt},
        {"\t5", std::nullopt}, {"5\r", std::nullopt}, {"--5", std::nullopt},
        {"00x1", std::nullopt}, {"0x 1", std::nullopt}, {"1e3", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.Value) {
            EXPECT_EQ(StrToInt(c.Text), *c.Value) << c.Text;
        } else {
            EXPECT_THROW(StrToInt(c.Text), EConvertError) << c.Text;
        }
    }
}

TEST(DescriptionValues, ConversionErrorNamesTheText)
{
    try {
        StrToInt("12 px");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("'12 px'"), std::string::npos) << e.what();
    }
}

TEST(DescriptionScrambling, UnscramblesEveryLineButTheHeader)
{
    // The shift is (line mod 7) + (position mod 7), positions from 1; a result below the
    // space wraps round by 95; tabs and codes from 127 up stay.
    TLines lines{"Wyvrax=V3.0E", "C\t~\x80", "", " ", "", "", "", "abcdefgh"};
    DescrambleLines(lines);
    EXPECT_EQ(lines, (TLines{"Wyvrax=V3.0E", "A\tz\x80", "", "{", "", "", "", "``````gg"}));
}

TEST(DescriptionScrambling, TestScramblerIsTheInverseOnEveryPrintableCharacter)
{
    std::string printable;
    for (int c = 32; c <= 126; ++c)
        printable += static_cast<char>(c);
    TLines lines{"Wyvrax=V3.0E"};
    // Nine lines go past the point where the line's part of the shift repeats after seven. Each
    // starts one character later, so the characters meet different shifts.
    for (int i = 0; i < 9; ++i)
        lines.push_back(printable.substr(static_cast<size_t>(i)) + "\t\x80\xFF" + printable);
    TLines scrambled = test::ScrambleLines(lines);
    // Without this a scrambler that changed nothing would pass the round trip.
    EXPECT_NE(scrambled[1], lines[1]);
    EXPECT_EQ(scrambled[1].size(), lines[1].size());
    DescrambleLines(scrambled);
    EXPECT_EQ(scrambled, lines);
}

TEST(DescriptionFile, ReadsAScrambledFileLikeItsPlainTwin)
{
    test::ScratchDir dir;
    test::DescriptionBuilder builder;
    // The byte FC is not valid UTF-8 here, and the tab is a character that scrambling leaves
    // alone.
    builder.Block("Button", {"Name=B\xFC", "Caption=x=y~ z", "\tTabbed"});
    const auto plain = dir.write("plain.wyv", builder.Plain());
    const auto scrambled = dir.write("scrambled.wyv", builder.Scrambled("\n"));
    TLines plainLines = ReadDescriptionFile(plain.string());
    TLines scrambledLines = ReadDescriptionFile(scrambled.string());
    EXPECT_EQ(scrambledLines[0], "Wyvrax=V3.0E");
    // The headers differ by design, since they tell the two kinds of file apart, so this line is
    // evened out before the rest is compared.
    scrambledLines[0] = plainLines[0];
    EXPECT_EQ(scrambledLines, plainLines);
    EXPECT_EQ(plainLines[3], "Name=B\xC3\xBC");
}

TEST(DescriptionFile, PlainLinesUnderTheScrambledHeaderReadGarbled)
{
    test::ScratchDir dir;
    const auto file = dir.write("c.wyv", "Wyvrax=V3.0E\r\nx\r\nObject=Button\r\n");
    const TLines lines = ReadDescriptionFile(file.string());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2], "Object=Button");
}

TEST(DescriptionFile, MissingAndEmptyFilesAreErrorsNamingTheFile)
{
    test::ScratchDir dir;
    const std::string missing = (dir.path() / "Config.WYV").string();
    const std::string empty = dir.write("empty.wyv", "").string();
    // The NUL comes first and ends the text at once, so this file has no lines, just like the
    // empty one. The length of 4 keeps the bytes after it.
    const std::string nulFirst = dir.write("nul.wyv", std::string("\0abc", 4)).string();
    for (const std::string& name : {missing, empty, nulFirst}) {
        try {
            ReadDescriptionFile(name);
            FAIL() << name;
        } catch (const EDescriptionError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST(DescriptionFile, FindsTheFileWhateverTheCaseOfItsName)
{
    test::ScratchDir dir;
    dir.write("config.wyv", "Wyvrax=V3.0\r\n");
    EXPECT_EQ(ReadDescriptionFile((dir.path() / "Config.WYV").string()), TLines{"Wyvrax=V3.0"});
}

}
}
