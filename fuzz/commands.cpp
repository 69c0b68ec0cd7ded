// Reads arbitrary bytes as a project description whose elements record their commands, then
// runs every command it can reach (tests/support/CommandSweep).
#include "support/CommandSweep.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Bounds that keep one run quick; the code under test has its own bounds beyond these.
constexpr size_t MaxInput = 16 * 1024;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > MaxInput)
        return 0;
    fab::test::TRecordingMain main;
    if (!fab::test::RunEveryCommand(main, std::string_view(reinterpret_cast<const char*>(data), size)))
        __builtin_trap();
    return 0;
}
