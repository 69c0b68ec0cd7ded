/*
 * Turns UTF-16 into single bytes: Utf16ToAnsi walks the text and handles surrogates, ToAnsi maps
 * each other unit.
 */
#include "resources/AnsiCodePage.h"

#include <array>

namespace fab {

namespace {

// The characters of bytes 0x80 to 0x9F; 0 where the code page has none.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char ToAnsi(char16_t unit)
{
    // Outside 0x80 to 0x9F the byte equals the code unit.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    // The position gives the byte: 0x2122 stands at index 25 and becomes 0x99.
    for (size_t i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] != 0 && HighControls[i] == unit)
            return static_cast<char>(0x80 + i);
    return '?';
}

}

std::string Utf16ToAnsi(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // Skipping the second half makes a pair one "?"; a lone surrogate gives one too.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        out.push_back(unit >= 0xD800 && unit <= 0xDFFF ? '?' : ToAnsi(unit));
    }
    return out;
}

}
