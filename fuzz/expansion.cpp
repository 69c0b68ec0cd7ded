// Variable expansion over arbitrary project variables and texts: the input's lines before
// the last become the "GlobalVars" block, the last line is expanded.
#include "engine/Description.h"
#include "engine/Elements.h"
#include "engine/Expansion.h"
#include "engine/Fabrikor.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fab::TLines lines = fab::SplitRawLines(bytes);
    std::string text;
    if (!lines.empty()) {
        text = lines.back();
        lines.pop_back();
    }
    if (lines.size() > 8)
        lines.resize(8);
    fab::TLines description{"Wyvrax=V3.0", "", "Object=GlobalVars"};
    description.insert(description.end(), lines.begin(), lines.end());
    description.push_back("end");
    description.insert(description.end(), {"Object=Label", "Name=L", "end"});
    fab::TWXFabrikor main;
    try {
        main.LoadLines(description);
    } catch (const fab::EDescriptionError&) {
        return 0;
    }
    main.CurrentState = "S";
    const std::string result = main.MainDialog->ExpandVariables(text);
    if (result.size() > fab::MaxExpandedSize && result.size() > text.size())
        __builtin_trap();
    // The fourth test that action lists add: here a word of its own.
    fab::ExpandTokens(main, text, [](const std::string& name) -> std::optional<std::string> {
        if (name.size() > 5 && name.compare(0, 5, "param") == 0)
            return name.substr(5);
        return std::nullopt;
    });
    return 0;
}
