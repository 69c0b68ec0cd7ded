#include "engine/TextCuts.h"

namespace fab {

namespace {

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

}
