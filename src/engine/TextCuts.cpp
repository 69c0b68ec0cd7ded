/*
 * Cuts UTF-8 text by characters, not bytes, and strips blanks and control characters from its
 * ends.
 */
#include "engine/TextCuts.h"

namespace fab {

namespace {

bool IsControlOrBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

bool StartsCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}

std::string_view FirstCharacters(std::string_view text, size_t count)
{
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes are not counted, so the cut falls between characters: with count 2,
        // "aéb" is cut at byte 3, before the "b".
        if (StartsCharacter(text[i]) && seen++ == count)
            return text.substr(0, i);
    }
    return text;
}

std::string TrimControls(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsControlOrBlank(text[first]))
        ++first;
    while (last > first && IsControlOrBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

}
