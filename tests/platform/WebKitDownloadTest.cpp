// Downloads of a real view from a server on 127.0.0.1, answered in the test as the user answers
// the chooser, and read back from the files and from the progress window's text: a file that
// takes the chosen name during the transfer stays, a failed transfer stays failed, and a
// suggested name never names a folder.
#include "platform/WebKitDownloads.h"
#include "WebViewTest.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fab::test {
namespace {

namespace fs = std::filesystem;

class DownloadTest : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        server.AddDownload("/slow.bin", kPiece, "slow.bin", true);
        fs::create_directories(Folder());
    }

    void TearDown() override
    {
        WebViewTest::TearDown();
        // The progress window is the download's; it goes with the browser.
        SpinFor(50);
    }

    fs::path Folder() const { return scratch.path() / "saved"; }

    static GtkWindow* ShownWindow(const char* title)
    {
        GtkWindow* found = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            auto* window = GTK_WINDOW(item->data);
            if (gtk_widget_get_visible(GTK_WIDGET(window)) && g_strcmp0(gtk_window_get_title(window), title) == 0)
                found = window;
        }
        g_list_free(windows);
        return found;
    }

    // The link followed, and the chooser answered with the file of that name in the folder.
    void SaveAs(const std::string& name)
    {
        browser->Navigate(server.Url("/slow.bin"));
        GtkWindow* chooser = nullptr;
        ASSERT_TRUE(SpinUntil([&] { return (chooser = ShownWindow("Save File")) != nullptr; }, 10000));
        const std::string file = (Folder() / name).string();
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), file.c_str());
        ASSERT_TRUE(SpinUntil([&] {
            GCharPtr chosen(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)));
            return chosen && file == chosen.get();
        }));
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        ASSERT_TRUE(SpinUntil([&] { return Files().size() > m_before; })) << "the transfer has begun";
    }

    // What the progress window says.
    static std::string Shown()
    {
        GtkWindow* window = ShownWindow("Download");
        return window ? LabelText(GTK_WIDGET(window)) : std::string("(no progress window)");
    }

    static std::string LabelText(GtkWidget* widget)
    {
        if (GTK_IS_LABEL(widget) && !GTK_IS_ACCEL_LABEL(widget) && !gtk_widget_get_ancestor(widget, GTK_TYPE_BUTTON))
            return gtk_label_get_text(GTK_LABEL(widget));
        std::string text;
        if (GTK_IS_CONTAINER(widget)) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
            for (GList* child = children; child; child = child->next)
                text += LabelText(GTK_WIDGET(child->data));
            g_list_free(children);
        }
        return text;
    }

    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder()))
            names.insert(entry.path().filename().string());
        return names;
    }


    static std::string Whole()
    {
        std::string whole;
        for (int i = 0; i < 10; ++i)
            whole += kPiece;
        return whole;
    }

    // Enough for the engine to look at before it decides what the response is.
    static inline const std::string kPiece = std::string(2048, 'd') + "0123456789abcdef";
    size_t m_before = 0;
};

TEST_F(DownloadTest, AFileThatTakesTheNameDuringTheTransferStaysAndTheDownloadTakesTheNextFreeName)
{
    std::ofstream(Folder() / "slow (1).bin") << "an older copy";
    m_before = Files().size();
    SaveAs("slow.bin");
    std::ofstream(Folder() / "slow.bin") << "made meanwhile";
    server.FinishDownloads();
    ASSERT_TRUE(SpinUntil([&] { return fs::exists(Folder() / "slow (2).bin"); }, 10000)) << Shown();
    SpinFor(200);
    EXPECT_EQ(ReadFileBytes(Folder() / "slow.bin"), "made meanwhile");
    EXPECT_EQ(ReadFileBytes(Folder() / "slow (1).bin"), "an older copy");
    EXPECT_EQ(ReadFileBytes(Folder() / "slow (2).bin"), Whole());
    EXPECT_EQ(Files(), (std::set<std::string>{"slow.bin", "slow (1).bin", "slow (2).bin"})) << "no partial file stays";
    const std::string shown = Shown();
    EXPECT_NE(shown.find("Saved slow (2).bin in " + Folder().string()), std::string::npos) << shown;
}

TEST_F(DownloadTest, AFinishedTransferTakesTheChosenNameWhenItIsStillFree)
{
    SaveAs("slow.bin");
    server.FinishDownloads();
    ASSERT_TRUE(SpinUntil([&] { return fs::exists(Folder() / "slow.bin"); }, 10000)) << Shown();
    SpinFor(200);
    EXPECT_EQ(ReadFileBytes(Folder() / "slow.bin"), Whole());
    EXPECT_EQ(Files(), (std::set<std::string>{"slow.bin"}));
    EXPECT_EQ(Shown(), "Saved slow.bin in " + Folder().string());
}

TEST_F(DownloadTest, ATransferThatFailedStaysFailedWhenItIsReportedFinished)
{
    SaveAs("slow.bin");
    server.Disconnect();
    ASSERT_TRUE(SpinUntil([&] { return Shown().find("failed") != std::string::npos; }, 10000)) << Shown();
    // WebKit reports the end of the transfer after its failure.
    SpinFor(500);
    EXPECT_EQ(Shown().rfind("The download of slow.bin failed: ", 0), 0u) << Shown();
    EXPECT_TRUE(Files().empty()) << "neither the file nor its partial file";
}

TEST(DownloadName, ASuggestedNameNeverNamesAFolder)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"report.txt", "report.txt"},     {"../a/b.txt", "_a_b.txt"},   {"/etc/passwd", "_etc_passwd"},
        {"a\\b.txt", "a_b.txt"},          {"sub/", "sub_"},              {"..", "download"},
        {"", "download"},                 {" . .hidden", "hidden"},      {std::string("a\0b", 3), "a_b"},
    };
    for (const auto& [suggested, safe] : cases)
        EXPECT_EQ(TDownload::SafeFileName(suggested), safe) << suggested;
}

}
}
