#pragma once
// Variable tokens "<_name_>" in texts of the description and of pages.
#include "platform/PlainText.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace fab {

class TWXFabrikor;

// Expansion stops after this many replaced tokens, so that a value holding its own token
// cannot make it run for ever.
inline constexpr int MaxExpandedTokens = 10000;
// An insertion that would make the text longer than this ends the expansion instead.
inline constexpr size_t MaxExpandedSize = size_t{1} << 20;

// A test made after the built-in ones for a plain token name: the text to insert when the
// name matches, else nothing. It may throw; the error leaves the expansion.
using TTokenTest = std::function<std::optional<std::string>(const std::string& name)>;

// The text with its variable tokens replaced: project variables, "state", "currentdir",
// "<element>.text" and "<element>.url", and whatever the extra test knows. Like the bounds
// above, the budget of the command under way (CommandBudget.h) stops the expansion, which
// then returns the text as it stands and leaves the budget spent.
std::string ExpandTokens(const TWXFabrikor& main, const std::string& text,
                         const std::function<std::optional<std::string>(const std::string& name)>& extraTest = {});


}
