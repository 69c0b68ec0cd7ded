#pragma once
// The system's ANSI code page here is Windows-1252.
#include <string>

namespace fab {

// UTF-16 to Windows-1252: code units without a character of the code page, and every
// surrogate pair, become one "?".
std::string Utf16ToAnsi(std::u16string_view text);

}
