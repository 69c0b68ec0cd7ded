// A guarded callback that fails returns its fallback and leaves a debug line naming the
// handler and the reason, so a command that "did nothing" can be traced.
#include "platform/CallbackGuard.h"
#include "support/DebugLog.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fab::test {
namespace {

TEST(CallbackGuardTest, ADroppedExceptionIsLoggedWithItsHandler)
{
    TDebugLog log;
    EXPECT_EQ(Guarded("on_test_clicked", 7, []() -> int { throw std::runtime_error("Cannot start x: no such file"); }), 7);
    Guarded("on_test_idle", [] { throw 42; });
    EXPECT_EQ(Guarded("on_test_fine", 7, [] { return 3; }), 3);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"on_test_clicked: Cannot start x: no such file",
                                                         "on_test_idle: unknown error"}));
}

TEST(CallbackGuardTest, OutsideACatchNothingIsLogged)
{
    TDebugLog log;
    LogDroppedError("nowhere");
    EXPECT_TRUE(log.Messages().empty());
}

}
}
