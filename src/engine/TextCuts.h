#pragma once
// Cuts of UTF-8 texts that count characters, never bytes, and never split one.
#include <cstddef>
#include <string>
#include <string_view>

namespace fab {

// The first count characters of the text; all of it when it is shorter.
std::string_view FirstCharacters(std::string_view text, size_t count);

}
