// The program's channel to its web processes: a private folder, and only a peer that names the
// channel's secret is heard.
#include "platform/PageChannel.h"
#include "webext/ChannelClient.h"

#include "support/GtkTestUtils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace fab::test {
namespace {

// Asks from another thread, as a web process would, while this one runs the program's loop.
bool AskFromAPeer(const std::string& secret, channel::TRequestKind kind, TChannelReply& reply)
{
    std::atomic<bool> done = false;
    bool answered = false;
    std::thread peer([&] {
        TChannelClient client(TPageChannel::Get().SocketPath(), secret);
        answered = client.Ask(kind, 424242, 1, true, true, "Main Dialog, Exec Program, /bin/true", reply);
        done = true;
    });
    const bool finished = SpinUntil([&] { return done.load(); });
    peer.join();
    return finished && answered;
}

TEST(PageChannelTest, LivesInAPrivateFolderWithTheExtension)
{
    ASSERT_TRUE(EnsureGtk());
    const TPageChannel& channel = TPageChannel::Get();
    struct stat info {};
    ASSERT_EQ(lstat(channel.Folder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_TRUE(std::filesystem::path(channel.Folder()).is_absolute());
    EXPECT_TRUE(std::filesystem::is_socket(channel.SocketPath()));
    EXPECT_GT(std::filesystem::file_size(channel.Folder() + "/libfabrikor-webext.so"), 0u);
}

TEST(PageChannelTest, OnlyAPeerThatNamesTheSecretIsHeard)
{
    ASSERT_TRUE(EnsureGtk());
    TPageChannel& channel = TPageChannel::Get();
    int delivered = 0;
    auto previous = channel.SetHandler([&](const TChannelPeer*, const TChannelRequest& request, TChannelAnswer answer) {
        ++delivered;
        answer(true, "heard " + request.Text);
    });
    TChannelReply reply;
    for (const std::string& wrong : {std::string(), std::string("0123456789abcdef"), channel.Secret() + "0",
                                     channel.Secret().substr(1)}) {
        SCOPED_TRACE("secret '" + wrong + "'");
        EXPECT_FALSE(AskFromAPeer(wrong, channel::TRequestKind::Command, reply));
    }
    EXPECT_EQ(delivered, 0);
    ASSERT_TRUE(AskFromAPeer(channel.Secret(), channel::TRequestKind::GetValue, reply));
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(reply.Ok);
    EXPECT_EQ(reply.Text, "heard Main Dialog, Exec Program, /bin/true");
    channel.SetHandler(std::move(previous));
}

// A request that its handler drops is still answered, so the page that waits gets an error.
TEST(PageChannelTest, ADroppedRequestIsAnsweredWithAFailure)
{
    ASSERT_TRUE(EnsureGtk());
    TPageChannel& channel = TPageChannel::Get();
    auto previous = channel.SetHandler([](const TChannelPeer*, const TChannelRequest&, TChannelAnswer) {});
    TChannelReply reply;
    ASSERT_TRUE(AskFromAPeer(channel.Secret(), channel::TRequestKind::Command, reply));
    EXPECT_FALSE(reply.Ok);
    EXPECT_FALSE(reply.Text.empty());
    channel.SetHandler(std::move(previous));
}

}
}
