/*
 * Trims and case-converts text, each function returning a new string.
 */
#include "platform/PlainText.h"

#include "platform/GObjectPtr.h"

#include <glib.h>

namespace fab {

std::string Trimmed(std::string_view text, std::string_view blanks)
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // For "  ab " first is 2 and the last kept index 3, so the length is 3 - 2 + 1 = 2.
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = g_ascii_tolower(c);
    return lower;
}

std::string CaseFolded(std::string_view text)
{
    GCharPtr folded(g_utf8_casefold(text.data(), static_cast<gssize>(text.size())));
    return folded.get();
}

}
