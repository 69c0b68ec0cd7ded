// Internet Shortcut files, the favourites folder and the pane that opens them.
#include "platform/Favorites.h"
#include "support/FakeWebBrowser.h"
#include "support/GtkTestUtils.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

namespace fab::test {
namespace {

// An address is taken from the InternetShortcut section alone, with section and key names matched
// without regard to case and the line end, CRLF or LF, left out of the result.
TEST(InternetShortcut, ReadsWhatOtherProgramsWrite)
{
    ScratchDir dir;
    struct Case {
        const char* bytes;
        const char* url;
    };
    for (Case c : {Case{"[InternetShortcut]\r\nURL=http://example.org/\r\n", "http://example.org/"},
                   Case{"[DEFAULT]\nBASEURL=http://other/\n[InternetShortcut]\nIconIndex=0\nurl=http://a/b?c=d\n", "http://a/b?c=d"},
                   Case{"[internetshortcut]\nURL=file:///x y.html", "file:///x y.html"}}) {
        auto file = dir.write("case.url", c.bytes);
        EXPECT_EQ(ReadInternetShortcut(file.string()), c.url) << c.bytes;
    }
    // No address under the right section and no file at all both throw, so a caller never gets an
    // empty address back.
    auto wrongSection = dir.write("bad.url", "[Other]\nURL=http://no/\n");
    EXPECT_THROW(ReadInternetShortcut(wrongSection.string()), std::runtime_error);
    EXPECT_THROW(ReadInternetShortcut((dir.path() / "missing.url").string()), std::runtime_error);
}

TEST(InternetShortcut, AddedFavoritesRoundTripUnderSafeUniqueNames)
{
    ScratchDir dir;
    std::string folder = (dir.path() / "Favorites").string();
    std::string first = AddFavorite(folder, "A/B: \"quoted\"?", "http://example.org/1");
    std::string second = AddFavorite(folder, "A/B: \"quoted\"?", "http://example.org/2");
    // The slash, colon, quotes and question mark each turn into an underscore, while the blank
    // stays. The second call finds that name taken and puts " (2)" before the extension instead of
    // overwriting the first file.
    EXPECT_EQ(first, folder + "/A_B_ _quoted__.url");
    EXPECT_EQ(second, folder + "/A_B_ _quoted__ (2).url");
    EXPECT_EQ(ReadInternetShortcut(second), "http://example.org/2");
    EXPECT_EQ(FavoriteFileName(".."), "Untitled");
    EXPECT_EQ(FavoriteFileName(""), "Untitled");
    // A line break inside the address would add a second URL line to the file, so the address is
    // refused.
    EXPECT_THROW(AddFavorite(folder, "x", "http://a/\r\nURL=http://b/"), std::runtime_error);

    std::filesystem::create_directories(dir.path() / "Favorites" / "news");
    dir.write("Favorites/notes.txt", "not a shortcut");
    dir.write("Favorites/broken.url", "nothing useful");
    auto entries = ListFavorites(folder);
    // Three entries remain: the folder, which sorts first, and the two shortcuts. notes.txt has
    // another extension and broken.url holds no address, so both are passed over.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].IsFolder);
    EXPECT_EQ(entries[0].Name, "news");
    EXPECT_EQ(entries[1].Name, "A_B_ _quoted__");
    EXPECT_EQ(entries[1].Url, "http://example.org/1");
    EXPECT_EQ(entries[2].Name, "A_B_ _quoted__ (2)");
}

TEST(FavoritesPane, ChosenEntryOpensInItsBrowser)
{
    ASSERT_TRUE(EnsureGtk());
    ScratchDir dir;
    std::string folder = (dir.path() / "Favorites").string();
    AddFavorite(folder, "Beta", "http://beta/");
    AddFavorite((dir.path() / "Favorites" / "Sub").string(), "Inner", "http://inner/");
    AddFavorite(folder, "alpha", "http://alpha/");
    TFavoritesPane pane(folder);
    FakeWebBrowser browser;
    pane.Browser = &browser;
    std::vector<std::string> opened;
    pane.OnOpen = [&](const std::string& url) { opened.push_back(url); };

    // Rows are named by index, with a colon before a child. Sorting puts the folder Sub at 0, then
    // alpha at 1 and Beta at 2 without regard to case, so "0:0" is Inner.
    pane.Activate("1");
    pane.Activate("0:0");
    pane.Activate("2");
    pane.Activate("0");  // a folder opens nothing
    pane.Activate("9");  // no such row
    EXPECT_EQ(browser.Calls, (std::vector<std::string>{"Navigate http://alpha/", "Navigate http://inner/", "Navigate http://beta/"}));
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(FavoritesFolder(), std::string(g_get_user_data_dir()) + "/Corvandel/Favorites");
}

}
}
