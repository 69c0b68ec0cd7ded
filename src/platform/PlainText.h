#pragma once
// The trim and the two case rules every module shares, so that one text is cut and compared
// the same way wherever it is read.
#include <string>
#include <string_view>

namespace fab {

// Blanks of a line of text: space, tab, carriage return and line feed.
inline constexpr std::string_view LineBlanks = " \t\r\n";
// Every character whose code is 32 or less, NUL included.
inline constexpr std::string_view ControlsAndBlanks{
    "\0\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
    "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x20",
    33};

// The text without the leading and trailing characters that stand in blanks.
std::string Trimmed(std::string_view text, std::string_view blanks = LineBlanks);

// ASCII letters in lower case; every other byte, UTF-8 included, unchanged. For words whose
// spelling is ASCII (keys, names of tokens and features).
std::string AsciiLower(std::string_view text);

// Unicode case folding of a UTF-8 text, for comparing and sorting names as the desktop
// does; the text must be valid UTF-8.
std::string CaseFolded(std::string_view text);

}
