// The settings store: names without regard to case, escaping, atomic saves, re-reading.
#include "platform/SettingsStore.h"
#include "support/ScratchDir.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <sys/stat.h>

namespace fab::test {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    ScratchDir dir;
    // Built from dir, which must therefore be declared first. Nothing here makes the Corvandel
    // folder, so the first save has to.
    std::string file = (dir.path() / "Corvandel" / "prog.ini").string();
};

TEST_F(SettingsStoreTest, RoundTripWithNamesComparedWithoutCase)
{
    TSettingsStore store(file);
    // With no file yet, reading gives an empty result and does not throw.
    EXPECT_FALSE(store.Read("Search Field"));
    store.Write("Search Field", "first");
    store.Write("SEARCH field", "second");
    EXPECT_EQ(store.Read("search FIELD").value_or(""), "second");
    // The first spelling stays the stored name.
    EXPECT_EQ(store.Names(), std::vector<std::string>{"Search Field"});
    // A new store on the same file shows that the value reached the disk and not just the memory
    // of the first store.
    EXPECT_EQ(TSettingsStore(file).ReadOr("Search Field", "none"), "second");
    store.Remove("search field");
    EXPECT_FALSE(store.Read("Search Field"));
}

TEST_F(SettingsStoreTest, AwkwardNamesAndValuesSurvive)
{
    TSettingsStore store(file);
    // These names and values hold what an ini file gives a meaning to: an empty name, equals
    // signs, brackets, comment signs, line breaks and outer blanks.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "the unnamed default value"},
        {"@", "an at sign"},
        {"a=b [c] #d;e", "line 1\nline 2\ttab ; # = [x]"},
        {" padded ", "  kept blanks  "},
        {"100%", ""},
        {"Gr\xC3\xBC\xC3\x9F" "e", "\xC3\xA4\xC3\xB6\xC3\xBC"},
    };
    for (const auto& [name, value] : cases)
        store.Write(name, value);
    TSettingsStore again(file);
    // The fallback text tells a lost entry from the stored empty value of "100%".
    for (const auto& [name, value] : cases)
        EXPECT_EQ(again.Read(name).value_or("<missing>"), value) << name;
    // The same name with a capital U umlaut in UTF-8, so case is ignored beyond ASCII too.
    EXPECT_EQ(again.Read("GR\xC3\x9C\xC3\x9F" "E").value_or(""), "\xC3\xA4\xC3\xB6\xC3\xBC");
    EXPECT_EQ(again.Names().size(), cases.size());
    for (const auto& [name, value] : cases)
        EXPECT_EQ(UnescapeSettingName(EscapeSettingName(name)), name);
}

TEST_F(SettingsStoreTest, WritesKeepValuesOfAnotherCopyAndReplaceTheFileWhole)
{
    // Both stores exist before anything is written. When first saves C it must not drop the B that
    // second wrote meanwhile, so a write has to take in the file's present content.
    TSettingsStore first(file);
    TSettingsStore second(file);
    first.Write("A", "1");
    second.Write("B", "2");
    first.Write("C", "3");
    EXPECT_EQ(second.ReadOr("A", ""), "1");
    EXPECT_EQ(first.ReadOr("B", ""), "2");

    struct stat before{};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    first.Write("A", "changed");
    struct stat after{};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // A save writes a new file and renames it over the old one; the old one is never
    // truncated in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    // Only the owner may read or write the settings. The mask drops the file type bits from the
    // mode.
    EXPECT_EQ(after.st_mode & 0777, 0600u);
}

// Another running copy of the program, or the user, replaces the file behind the store's back.
TEST_F(SettingsStoreTest, WhatAnotherProgramWroteIsReadAndKept)
{
    TSettingsStore store(file);
    store.Write("Mine", "1");
    EXPECT_EQ(store.ReadOr("Theirs", "none"), "none");
    const auto replace = [&](const std::string& text) {
        const std::string temp = file + ".other";
        ASSERT_TRUE(g_file_set_contents(temp.c_str(), text.c_str(), -1, nullptr));
        ASSERT_EQ(std::rename(temp.c_str(), file.c_str()), 0);
    };
    replace("[Values]\nMine=1\nTheirs=2\n");
    EXPECT_EQ(store.ReadOr("Theirs", "none"), "2");
    store.Write("Mine", "3");
    EXPECT_EQ(TSettingsStore(file).ReadOr("Theirs", "none"), "2") << "a write keeps what the other wrote";
    // Written in place, at the same size, within one tick of the file system's clock: the
    // file's name, size and times may all stay as they were.
    EXPECT_EQ(store.ReadOr("Theirs", "none"), "2");
    {
        std::ofstream inPlace(file, std::ios::binary | std::ios::in | std::ios::out);
        const std::string text = "[Values]\nMine=3\nTheirs=9\n";
        inPlace.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    EXPECT_EQ(store.ReadOr("Theirs", "none"), "9");
}

TEST_F(SettingsStoreTest, WriteAllSetsEveryValueInOneSave)
{
    TSettingsStore store(file);
    store.Write("Search", "old");
    store.WriteAll({{"SEARCH", "new"}, {"Other", "x"}, {"other", "y"}, {"", "default"}});
    TSettingsStore again(file);
    EXPECT_EQ(again.ReadOr("Search", ""), "new");
    EXPECT_EQ(again.ReadOr("Other", ""), "y") << "a later value of a matching name wins";
    EXPECT_EQ(again.ReadOr("", ""), "default");
    EXPECT_EQ(again.Names(), (std::vector<std::string>{"Search", "Other", ""}));
}

TEST_F(SettingsStoreTest, UnwritableFolderIsAClearError)
{
    // A regular file stands where the folder is needed, so the folder cannot be made. Writing
    // reports that, while reading just finds no value.
    dir.write("blocker", "a file where the folder should be");
    TSettingsStore store((dir.path() / "blocker" / "prog.ini").string());
    EXPECT_THROW(store.Write("A", "1"), std::runtime_error);
    EXPECT_FALSE(store.Read("A"));
}

TEST(SettingsStoreProgram, LivesInTheUserConfigFolderNamedAfterTheExecutable)
{
    TSettingsStore store = TSettingsStore::ForProgram();
    // The settings file takes its name from the running program, so this holds only while the test
    // executable is called tests_platform.
    EXPECT_EQ(TSettingsStore::ExecutableFileName(), "tests_platform");
    std::string expected = std::string(g_get_user_config_dir()) + "/Corvandel/tests_platform.ini";
    EXPECT_EQ(store.FileName(), expected);
}

}
}
