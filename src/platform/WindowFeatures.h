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

// A rectangle of the screen, such as a monitor's work area.
struct TArea {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

// Keeps the place and size the features give inside the area: a size no larger than the
// area, a place that keeps the window (of that size, where given) on it.
void KeepInside(TWindowFeatures& features, const TArea& area);

}
