/*
 * Checks how a block of sixteen strings is numbered, filled and exported as text, and that a
 * message table can be made blank but not saved. SetStrings writes raw block data, GetStrings and
 * Export read it back, and the results are compared with literal text. CreateNew takes the number
 * of a string, not of a block, so the expected names follow from dividing by 16.
 */
#include "IconFixtures.h"

#include "resources/ResourceMessages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fab::test {
namespace {

using ResourceMessagesTest = ResourcesTest;

std::string Export(TStringsResource& block)
{
    MemoryStream out;
    block.SaveToStream(out);
    return std::string(out.bytes().begin(), out.bytes().end());
}

// Sets string i of a blank block's data (the data is rebuilt from all 16 strings).
void SetStrings(TStringsResource& block, const std::vector<std::u16string>& strings)
{
    block.Data().Clear();
    for (size_t i = 0; i < 16; ++i) {
        // Missing strings still need a zero length, because a block that ends before its sixteenth
        // string is an error.
        const std::u16string s = i < strings.size() ? strings[i] : u"";
        block.Data().WriteU16(static_cast<uint16_t>(s.size()));
        for (char16_t c : s)
            block.Data().WriteU16(c);
    }
}

TEST_F(ResourceMessagesTest, CreateNewPicksTheBlockOfTheString)
{
    TResourceModule module;
    // The block is string / 16 + 1: 15 is still in block 1, 16 opens block 2 and 65535 falls in
    // 4096.
    const std::pair<uint32_t, uint16_t> cases[] = {{0, 1}, {15, 1}, {16, 2}, {65535, 4096}};
    for (auto [string, block] : cases) {
        auto made = TStringsResource::CreateNew(&module, string);
        EXPECT_EQ(made->ResName(), ResourceName(block)) << string;
        EXPECT_EQ(module.GetResourceCount(), 0);
    }
    EXPECT_EQ(ErrorText([&] { TStringsResource::CreateNew(&module, 0x10000); }), "String resources must have numeric IDs");
    EXPECT_EQ(TStringsResource::CreateNew(&module, 0)->GetDisplayName(), "0");
    // String 20 lies in block 2, which is shown by its first string: (2 - 1) * 16 = 16.
    EXPECT_EQ(TStringsResource::CreateNew(&module, 20)->GetDisplayName(), "16");
    EXPECT_EQ(TStringsResource(&module, ResourceName(u"NAMES"), 0, nullptr, 6).GetDisplayName(), "NAMES")
        << "a block with a text name shows the name";
}

TEST_F(ResourceMessagesTest, BlankBlockExportsOnlyTheFixedLines)
{
    TResourceModule module;
    auto block = TStringsResource::CreateNew(&module, 3);
    block->InitNew();
    EXPECT_EQ(block->Data().bytes(), Bytes(32, 0));
    EXPECT_EQ(module.GetResourceCount(), 1);
    EXPECT_EQ(Export(*block), "STRINGTABLE FIXED IMPURE\r\nBEGIN\r\nEND\r\n");
    EXPECT_EQ(block->GetTypeName(), "Strings");
    EXPECT_EQ(block->GetResourceType(), 6);
    EXPECT_EQ(block->GetFilter(), "Text files (*.txt)|*.txt");
}

TEST_F(ResourceMessagesTest, ExportListsNonEmptyStringsUnchanged)
{
    TResourceModule module;
    auto block = TStringsResource::CreateNew(&module, 40);
    // String 40 gives block 3, whose numbers start at 32, so position 3 becomes 35 and position 7
    // becomes 39. Empty strings are left out but still use up their number.
    SetStrings(*block, {u"", u"", u"", u"Third", u"", u"tab\there", u"two\r\nlines", u"Caf\u00e9 \u20ac"});
    TStringList strings;
    block->GetStrings(strings);
    EXPECT_EQ(strings, (TStringList{{"Third", 35}, {"tab\there", 37}, {"two\r\nlines", 38}, {"Caf\xe9 \x80", 39}}));
    EXPECT_EQ(Export(*block), "STRINGTABLE FIXED IMPURE\r\nBEGIN\r\n"
                              "    35\tThird\r\n    37\ttab\there\r\n    38\ttwo\r\nlines\r\n    39\tCaf\xe9 \x80\r\n"
                              "END\r\n");
}

TEST_F(ResourceMessagesTest, ShortBlockDataIsAnError)
{
    TResourceModule module;
    auto block = TStringsResource::CreateNew(&module, 0);
    // Claims three characters but holds one. The list must still lose its old entry, and the
    // export must write nothing, not even its opening line.
    block->Data().Write(Bytes{3, 0, 'a', 0});
    TStringList strings{{"stale", 1}};
    EXPECT_THAT(ErrorText([&] { block->GetStrings(strings); }), ::testing::HasSubstr("String table data is too short"));
    EXPECT_TRUE(strings.empty());
    MemoryStream out;
    EXPECT_THROW(block->SaveToStream(out), ResourceError);
    EXPECT_EQ(out.Size(), 0u);
}

TEST_F(ResourceMessagesTest, MessageTableIsBlankOnly)
{
    TResourceModule module;
    auto table = TMessagesResource::CreateNew(&module, 7);
    table->InitNew();
    // The four zero bytes are a block count of 0.
    EXPECT_EQ(table->Data().bytes(), Bytes(4, 0));
    EXPECT_EQ(table->GetDisplayName(), "007");
    EXPECT_EQ(table->GetTypeName(), "Message Table");
    EXPECT_EQ(table->GetResourceType(), 11);
    EXPECT_EQ(table->GetFilter(), "Text files (*.txt)|*.txt");
    MemoryStream out;
    EXPECT_EQ(ErrorText([&] { table->SaveToStream(out); }), "Not yet implemented");
}

}
}
