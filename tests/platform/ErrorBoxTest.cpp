// The error box names the exception class and its message, on standard error.
#include "platform/ErrorBox.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fab::test {
namespace {

struct EFileCorrupt : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(ErrorBox, NamesTheClassAndTheMessage)
{
    EXPECT_EQ(ExceptionClassName(std::runtime_error("x")), "std::runtime_error");
    EXPECT_EQ(ExceptionClassName(EFileCorrupt("x")), "fab::test::(anonymous namespace)::EFileCorrupt");
    EXPECT_EQ(ErrorBoxText("EFOpenError", "Cannot open Config.WYV"), "EFOpenError: Cannot open Config.WYV");
    EXPECT_EQ(ErrorBoxText("", "Only a message"), "Only a message");

    // The test programs run with WYV_NO_ERROR_DIALOG=1, so the box must not wait for a click.
    testing::internal::CaptureStderr();
    ShowErrorBox(std::runtime_error("File (3) is corrupt"));
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("std::runtime_error: File (3) is corrupt"), std::string::npos);
}

}
}
