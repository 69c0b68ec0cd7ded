#pragma once
// The features a page gives window.open ("toolbar=no,width=300,height=200"). WebKit's own
// window properties cannot tell "toolbar=no" from "toolbar=yes" and fill in the size of the
// window it is shown in, so the browser reads the page's text itself.
#include <optional>
#include <string>

namespace fab {

struct TWindowFeatures {
    // False when the page gave no features at all: a plain new window.
    bool Given = false;
    bool ToolBar = true;
    bool FullScreen = false;
    std::optional<int> Left;
    std::optional<int> Top;
    std::optional<int> Width;
    std::optional<int> Height;
};

// Reads a features text the way browsers do: names and values separated by blanks, "," and
// "=", names in any case; a name alone or "yes" is on, a number is on unless it is 0. Once
// any feature is given, a tool bar that is not named is off.
TWindowFeatures ParseWindowFeatures(const std::string& text);

// The script that tells the view, before each window.open of its pages, which address and
// features the page asked for; injected at document start into every frame.
std::string OpenFeaturesScript(const std::string& handler);

}
