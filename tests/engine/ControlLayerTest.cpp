// The control layer that labels and edits share: the layout rule that places them and the
// font keys, without a window.
#include "engine/ControlLayer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fab::test {
namespace {

// Checks two pure rules with tables of cases: ControlPlacement turns a design position, the
// anchors and the window's growth into left, top and width, and ApplyFontKey gathers font lines
// into a TFontSpec. A last test follows such a spec into NewFontAttributes and reads the Pango
// list back as text.
constexpr TAnchors LeftTop{true, true, false, false};
// The flags stand in the order left, top, right, bottom, so this one holds both sides and the top.
constexpr TAnchors LeftRight{true, true, true, false};
constexpr TAnchors RightOnly{false, true, true, false};
constexpr TAnchors Neither{false, true, false, false};
constexpr TAnchors BottomOnly{true, false, false, true};

struct PlacementCase {
    const char* Name;
    // In order: design left, top and width, the anchors, the growth across and down, then the
    // design width and the present width.
    TLayoutInput In;
    TPlacement Out;
};

TEST(ControlPlacement, FollowsTheAnchorsAndTheGrowthOfTheMainWindow)
{
    // Without left and right anchors the left edge scales by the two widths and not by the growth,
    // which is 0 in those cases: 50 * 1000 / 800 = 62.5, and a half goes to the even neighbour.
    const PlacementCase cases[] = {
        {"left and top stay", {10, 20, 50, LeftTop, 100, 50, 800, 900}, {10, 20, 50}},
        {"left and right stretch", {10, 20, 50, LeftRight, 100, 50, 800, 900}, {10, 20, 150}},
        {"right only shifts", {10, 20, 50, RightOnly, 100, 50, 800, 900}, {110, 20, 50}},
        {"neither: 62.5 goes to the even 62", {50, 0, 30, Neither, 0, 0, 800, 1000}, {62, 0, 30}},
        {"neither: 187.5 goes to the even 188", {150, 0, 30, Neither, 0, 0, 800, 1000}, {188, 0, 30}},
        {"neither: an exact 100", {80, 0, 30, Neither, 0, 0, 800, 1000}, {100, 0, 30}},
        {"no top anchor shifts down, bottom plays no part", {10, 20, 50, BottomOnly, 100, 50, 800, 900},
         {10, 70, 50}},
        {"a window smaller than its skin shrinks", {10, 20, 50, LeftRight, -30, -5, 800, 770}, {10, 20, 20}},
        {"design width 0 keeps the design left", {50, 0, 30, Neither, 0, 0, 0, 1000}, {50, 0, 30}},
        {"sums saturate instead of overflowing", {2147483600, 0, 30, RightOnly, 1000, 0, 800, 800},
         {2147483647, 0, 30}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControlPlacement(c.In), c.Out) << c.Name;
}

TEST(FontKeys, StylesAddUpOneWholeWordAtATime)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> Keys;
        TFontSpec Expected;
    };
    TFontSpec boldItalic;
    boldItalic.Bold = boldItalic.Italic = true;
    TFontSpec lines;
    lines.Underline = lines.StrikeOut = true;
    TFontSpec face;
    face.Name = "Sans";
    face.Height = -12;
    face.Color = 0x0000FF;
    // A style value that is not exactly one known word leaves the font as it was, yet the key
    // still counts as handled, and a repeated style changes nothing.
    const Case cases[] = {
        {{{"Fontstyle", "Bold"}, {"Fontstyle", "Italic"}}, boldItalic},
        {{{"Fontstyle", "Bold Italic"}}, {}},
        {{{"Fontstyle", "bold"}}, {}},
        {{{"Fontstyle", "Underline"}, {"Fontstyle", "StrikeOut"}, {"Fontstyle", "Underline"}}, lines},
        {{{"Fontname", "Sans"}, {"Fontheight", "-12"}, {"Fontcolor", "$0000FF"}}, face},
    };
    for (const auto& c : cases) {
        TFontSpec font;
        for (const auto& [key, value] : c.Keys)
            EXPECT_TRUE(ApplyFontKey(font, key, value));
        EXPECT_EQ(font, c.Expected) << c.Keys.front().first << "=" << c.Keys.front().second;
    }
    TFontSpec font;
    EXPECT_FALSE(ApplyFontKey(font, "FontStyle", "Bold")) << "keys are compared exactly";
    // The blank after the digits is enough to make the number malformed.
    EXPECT_THROW(ApplyFontKey(font, "Fontheight", "12 "), std::exception);
}

TEST(FontKeys, BecomePangoAttributes)
{
    TFontSpec font;
    font.Name = "Serif";
    font.Height = -20;
    font.Bold = true;
    font.Color = 0x0000FF;
    const PangoAttrListPtr list = NewFontAttributes(font);
    const GCharPtr text(pango_attr_list_to_string(list.get()));
    const std::string attributes = text.get();
    EXPECT_NE(attributes.find("family \"Serif\""), std::string::npos) << attributes;
    // The negative height becomes an absolute size in Pango units: 20 * 1024 = 20480.
    EXPECT_NE(attributes.find("absolute-size 20480"), std::string::npos) << attributes;
    EXPECT_NE(attributes.find("weight bold"), std::string::npos) << attributes;
    // The low byte of Color is red, and Pango writes 16 bits a channel, so 0xFF becomes ffff.
    EXPECT_NE(attributes.find("foreground #ffff00000000"), std::string::npos) << "red from 0x0000FF: " << attributes;
}

}
}
