/*
 * Turns the features text of window.open into typed settings and fits them to an area of the
 * screen. The text is cut into lower-case pairs of name and value; known names are read as
 * switches or whole numbers and unknown ones are skipped. A size or place without a number stays
 * empty, and KeepInside leaves it so.
 */
#include "platform/WindowFeatures.h"

#include "platform/PlainText.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace fab {

namespace {

bool IsSeparator(char c)
{
    return g_ascii_isspace(c) || c == ',' || c == '=';
}

// The leading integer of a value, as browsers take "300px".
std::optional<int> LeadingInteger(const std::string& value)
{
    size_t i = 0;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        ++i;
    size_t digits = i;
    while (digits < value.size() && g_ascii_isdigit(value[digits]))
        ++digits;
    // A sign alone or text such as "px" has no digits and gives no number, while "-20.5" gives
    // -20.
    if (digits == i)
        return std::nullopt;
    // strtol stops at the limits of long when there are too many digits, and the bounds below
    // bring the result into the range of int.
    long number = std::strtol(value.substr(0, digits).c_str(), nullptr, 10);
    if (number > 100000)
        number = 100000;
    if (number < -100000)
        number = -100000;
    return static_cast<int>(number);
}

bool IsOn(const std::string& value)
{
    if (value.empty() || value == "yes" || value == "true")
        return true;
    // "no" and other words have no leading digits and count as off; "2" and "-1" count as on.
    std::optional<int> number = LeadingInteger(value);
    return number && *number != 0;
}

std::vector<std::pair<std::string, std::string>> Tokens(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !IsSeparator(text[i]))
            ++i;
        std::string name = text.substr(start, i - start);
        if (name.empty())
            break;
        while (i < text.size() && g_ascii_isspace(text[i]))
            ++i;
        std::string value;
        if (i < text.size() && text[i] == '=') {
            // Commas are not skipped here, so "width=,height=200" gives "width" an empty value and
            // does not swallow "height". "width = 300, toolbar" gives ("width", "300") and
            // ("toolbar", "").
            while (i < text.size() && (g_ascii_isspace(text[i]) || text[i] == '='))
                ++i;
            start = i;
            while (i < text.size() && !IsSeparator(text[i]))
                ++i;
            value = text.substr(start, i - start);
        }
        tokens.emplace_back(AsciiLower(name), AsciiLower(value));
    }
    return tokens;
}

}

TWindowFeatures ParseWindowFeatures(const std::string& text)
{
    TWindowFeatures features;
    const auto tokens = Tokens(text);
    if (tokens.empty())
        return features;
    features.Given = true;
    features.ToolBar = false;
    // Later entries win, also between two names of one field such as "left" and "screenx".
    for (const auto& [name, value] : tokens) {
        if (name == "toolbar")
            features.ToolBar = IsOn(value);
        else if (name == "fullscreen")
            features.FullScreen = IsOn(value);
        else if (name == "left" || name == "screenx")
            features.Left = LeadingInteger(value);
        else if (name == "top" || name == "screeny")
            features.Top = LeadingInteger(value);
        else if (name == "width" || name == "innerwidth")
            features.Width = LeadingInteger(value);
        else if (name == "height" || name == "innerheight")
            features.Height = LeadingInteger(value);
    }
    return features;
}

void KeepInside(TWindowFeatures& features, const TArea& area)
{
    // If the upper bound falls below the lower one, the lower one wins.
    auto clamp = [](int value, int low, int high) { return std::max(low, std::min(value, std::max(low, high))); };
    if (features.Width)
        features.Width = clamp(*features.Width, 0, area.Width);
    if (features.Height)
        features.Height = clamp(*features.Height, 0, area.Height);
    // The width has been limited above, so the place follows from the final size: in an area at X
    // 1920, 1280 wide, a window of 300 asked to 5000 lands at 1920 + 1280 - 300 = 2900.
    if (features.Left)
        features.Left = clamp(*features.Left, area.X, area.X + area.Width - features.Width.value_or(0));
    if (features.Top)
        features.Top = clamp(*features.Top, area.Y, area.Y + area.Height - features.Height.value_or(0));
}

}
