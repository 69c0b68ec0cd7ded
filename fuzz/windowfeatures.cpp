// The window features a page gives window.open: any text is read without a fault, and the
// sizes stay within the window system's range.
#include "platform/WindowFeatures.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fab::TWindowFeatures features = fab::ParseWindowFeatures(text);
    for (const auto& value : {features.Left, features.Top, features.Width, features.Height})
        if (value && (*value > 100000 || *value < -100000))
            std::abort();
    return 0;
}
