// Which document of a view's pages gets the committed document's verdict: the commit from
// WebKit and the main frame's document from the channel arrive in either order, and only
// the document that met the newest commit is the top document.
#include "platform/PageBridge.h"

#include "support/GtkTestUtils.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fab::test {
namespace {

const int ProcessA = 0;
const int ProcessB = 0;
const void* const A = &ProcessA;
const void* const B = &ProcessB;

TBridgeCaller Main(const void* process, guint64 serial, bool current = true)
{
    return {process, serial, true, current};
}

// One step of a view's life: a commit, an announcement, or a call whose rights are expected.
struct TStep {
    enum { Commit, Announce, Call, Forget } Kind;
    std::string Address;
    TBridgeCaller Caller;
    std::optional<TCallerRights> Expected;
};

TStep Commit(const std::string& address)
{
    return {TStep::Commit, address, {}, {}};
}
TStep Announce(const void* process, guint64 serial, const std::string& address)
{
    return {TStep::Announce, address, Main(process, serial), {}};
}
TStep Expect(TBridgeCaller caller, std::optional<TCallerRights> rights)
{
    return {TStep::Call, {}, caller, rights};
}

constexpr auto Top = TCallerRights::TopDocument;
constexpr auto None = TCallerRights::None;
constexpr auto Frame = TCallerRights::Frame;
const std::optional<TCallerRights> Waits;

TEST(PageBridgeTest, OnlyTheDocumentThatMetTheNewestCommitIsTheTopDocument)
{
    const struct {
        const char* Why;
        std::vector<TStep> Steps;
    } cases[]{
        {"the commit first, then the document", {Commit("x"), Announce(A, 1, "x"), Expect(Main(A, 1), Top)}},
        {"the document first, then the commit",
         {Announce(A, 1, "x"), Expect(Main(A, 1), Waits), Commit("x"), Expect(Main(A, 1), Top)}},
        {"a document its frame has left", {Commit("x"), Announce(A, 1, "x"), Expect(Main(A, 1, false), None)}},
        {"a frame gets a restricted call, whatever the top document",
         {Commit("x"), Announce(A, 1, "x"), Expect({A, 7, false, true}, Frame), Expect({A, 7, false, false}, None)}},
        {"the old document once the next one is announced",
         {Commit("x"), Announce(A, 1, "x"), Announce(A, 2, "y"), Expect(Main(A, 1), None), Expect(Main(A, 2), Waits),
          Commit("y"), Expect(Main(A, 2), Top), Expect(Main(A, 1), None)}},
        {"the old document once the view committed the next one",
         {Commit("http://remote/"), Announce(A, 1, "http://remote/"), Commit("file:///p/index.html"),
          Expect(Main(A, 1), None)}},
        {"a reload: the new document waits for its own commit, the old one's is taken",
         {Commit("x"), Announce(A, 1, "x"), Announce(A, 2, "x"), Expect(Main(A, 2), Waits), Commit("x"),
          Expect(Main(A, 2), Top)}},
        {"a document with another address never takes the commit",
         {Announce(A, 1, "http://remote/"), Commit("file:///p/index.html"), Expect(Main(A, 1), Waits)}},
        {"a popup's first, empty document and then its page",
         {Announce(A, 1, ""), Expect(Main(A, 1), None), Commit(""), Expect(Main(A, 1), None), Announce(A, 2, "http://h/kid"),
          Commit("http://h/kid"),
          Expect(Main(A, 1), None), Expect(Main(A, 2), Top)}},
        {"after a change of web process the old process's document has none",
         {Commit("http://remote/"), Announce(A, 1, "http://remote/"), Commit("file:///p/i.html"), Announce(B, 1, "file:///p/i.html"),
          Expect(Main(A, 1), None), Expect(Main(B, 1), Top)}},
        {"a process that has gone leaves its document nothing",
         {Commit("x"), Announce(A, 1, "x"), Expect(Main(A, 1), Top), {TStep::Forget, {}, Main(A, 0), {}}, Expect(Main(A, 1), None)}},
        {"a serial of another process is another document",
         {Commit("x"), Announce(A, 5, "x"), Expect(Main(B, 5), None)}},
        {"a document without a commit of its own (a javascript: result) takes none",
         {Commit("x"), Announce(A, 1, "x"), Announce(A, 2, "x"), Expect(Main(A, 2), Waits), Expect(Main(A, 1), None)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        TPageBridge bridge;
        for (const TStep& step : c.Steps) {
            switch (step.Kind) {
            case TStep::Commit:
                bridge.Commit(step.Address, true);
                break;
            case TStep::Announce:
                bridge.Announce(step.Caller.Process, step.Caller.Serial, step.Address);
                break;
            case TStep::Call:
                EXPECT_EQ(bridge.RightsOf(step.Caller), step.Expected);
                break;
            case TStep::Forget:
                bridge.Forget(step.Caller.Process);
                break;
            }
        }
    }
}

TEST(PageBridgeTest, AWaitingCallIsAnsweredAtItsCommitOrGivesUp)
{
    ASSERT_TRUE(EnsureGtk());
    TPageBridge bridge;
    std::vector<TCallerRights> answers;
    bridge.Announce(A, 1, "x");
    bridge.WhenKnown(Main(A, 1), [&](TCallerRights r) { answers.push_back(r); });
    EXPECT_TRUE(answers.empty());
    bridge.Commit("x", true);
    EXPECT_TRUE(answers.empty()) << "never inside the commit's own signal";
    ASSERT_TRUE(SpinUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], Top);

    // A call whose document never meets a commit is refused once the wait is over.
    bridge.Announce(A, 2, "z");
    bridge.WhenKnown(Main(A, 2), [&](TCallerRights r) { answers.push_back(r); });
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(SpinUntil([&] { return answers.size() == 2; }, TPageBridge::kCommitWaitMs * 3));
    EXPECT_EQ(answers.back(), None);
    EXPECT_EQ(bridge.Waiting(), 0u);
}

TEST(PageBridgeTest, AnAnswerMayEndTheBridgeAndAnEndedBridgeAnswersEveryCall)
{
    ASSERT_TRUE(EnsureGtk());
    auto bridge = std::make_unique<TPageBridge>();
    bool answered = false;
    bridge->Announce(A, 1, "x");
    bridge->WhenKnown(Main(A, 1), [&](TCallerRights) {
        answered = true;
        bridge.reset();
    });
    bridge->Commit("x", false);
    EXPECT_TRUE(SpinUntil([&] { return answered; }));
    EXPECT_FALSE(bridge);

    std::vector<TCallerRights> answers;
    bridge = std::make_unique<TPageBridge>();
    bridge->Announce(A, 1, "x");
    bridge->WhenKnown(Main(A, 1), [&](TCallerRights r) { answers.push_back(r); });
    bridge.reset();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], None);
}

}
}
