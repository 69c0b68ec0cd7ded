// The description reader over arbitrary bytes: splitting, unscrambling, the top-level scan
// with the plain elements, and the expansion of a few texts against what was read.
#include "engine/Description.h"
#include "engine/Elements.h"
#include "engine/Fabrikor.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fab::TLines lines = fab::ParseDescription(bytes);
    fab::TLines raw = fab::SplitRawLines(bytes);
    fab::DescrambleLines(raw);
    fab::TWXFabrikor main;
    try {
        main.LoadLines(lines);
    } catch (const fab::EDescriptionError&) {
        // A malformed description is an error with a text; it must be nothing worse.
    }
    for (const std::string& line : lines) {
        try {
            fab::StrToInt(fab::ValueOf(line));
        } catch (const fab::EConvertError&) {
        }
        fab::StrToBool(fab::ValueOf(line));
    }
    for (const char* text : {"<_Home_>", "<_state_><_currentdir_>", "<_Main Web.url_>"})
        main.MainDialog->ExpandVariables(text);
    if (!lines.empty())
        main.MainDialog->ExpandVariables(lines.back());
    for (const auto& [name, element] : main.Elements.Entries())
        main.FindParentControl(name);
    return 0;
}
