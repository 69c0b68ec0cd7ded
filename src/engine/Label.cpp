/*
 * Turns the key lines of a label block into stored design values and, when a display exists, into
 * changes on a GTK label held in a TControlBox. ApplyKey tries the name keys, "Parent", "Visible"
 * and the font keys in that order, then leaves the rest to the LabelKeys table, whose entries set
 * a field or call a setter. Apart from SetVisible, the setters store their value before they touch
 * the control, so the values are there without one. Left, Top and Width reach the control only
 * through Relayout.
 */
#include "engine/Label.h"

#include "engine/Description.h"
#include "engine/Fabrikor.h"

#include <array>
#include <string_view>
#include <utility>

namespace fab {

namespace {

// The size a new platform label has until the keys and the layout set it.
constexpr int DefaultLabelWidth = 65;

using TLabelSetter = void (*)(TXLabel&, const std::string&);

// The keys that act in every reading mode, besides the font keys.
constexpr std::array<std::pair<std::string_view, TLabelSetter>, 14> LabelKeys{{
    {"Top", [](TXLabel& l, const std::string& v) { l.Top = StrToInt(v); }},
    {"Left", [](TXLabel& l, const std::string& v) { l.Left = StrToInt(v); }},
    {"Width", [](TXLabel& l, const std::string& v) { l.Width = StrToInt(v); }},
    {"Height", [](TXLabel& l, const std::string& v) { l.SetHeight(StrToInt(v)); }},
    {"Color", [](TXLabel& l, const std::string& v) { l.SetColor(StrToInt(v)); }},
    {"Style", [](TXLabel& l, const std::string& v) { l.SetStyle(v); }},
    {"Text", [](TXLabel& l, const std::string& v) { l.SetText(v); }},
    {"Transparent", [](TXLabel& l, const std::string& v) { l.SetTransparent(v == "1"); }},
    {"Alignment", [](TXLabel& l, const std::string& v) { l.SetAlignment(v); }},
    {"ZOrder",
     [](TXLabel& l, const std::string& v) {
         // The widget is looked up when the function is called, so a label without a control
         // yields null. The label is captured by reference and must outlive the registered
         // function.
         const int z = StrToInt(v);
         l.GetMainForm().AddZOrder(z, [&l] { return l.Control ? l.Control->Widget() : nullptr; });
     }},
    {"Pressaction", [](TXLabel& l, const std::string& v) { l.Pressaction = v; }},
    {"Target", [](TXLabel& l, const std::string& v) { l.Target = v; }},
    {"Navigationtarget", [](TXLabel& l, const std::string& v) { l.Navigationtarget = v; }},
    {"Hint", [](TXLabel& l, const std::string& v) { l.Hint = v; }},
}};

}

TXLabel::TXLabel(TWXFabrikor& owner)
    : TXControl(owner)
{
    // Without a display (reading checks, fuzzing) the element keeps its values only.
    if (!gdk_display_get_default())
        return;
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    Control = std::make_unique<TControlBox>(label, TControlBox::THosting::Nothing);
    MeasureMainWindow(*Control, owner);
    Control->SetBounds(TBounds{0, 0, DefaultLabelWidth, m_height});
    Control->SetBackground(m_color);
}

TXLabel::~TXLabel() = default;

GtkLabel* TXLabel::PlatformLabel() const
{
    // Null without a display, so callers test the result before they touch GTK.
    return Control ? GTK_LABEL(Control->Content()) : nullptr;
}

void TXLabel::ApplyKey(const std::string& line, int mode)
{
    if (ApplyNameKey(line, mode))
        return;
    const std::string key = NameOf(line);
    if (key == "Parent") {
        // In other modes the line is consumed without effect, and an unknown container leaves the
        // parent as it is.
        if (mode == ModeLoad && Control)
            if (GtkWidget* container = ParentContainerFor(GetMainForm(), ValueOf(line)))
                Control->SetParent(container);
        return;
    }
    if (key == "Visible") {
        SetVisible(ValueOf(line) == "1");
        return;
    }
    if (ApplyFontKey(m_font, key, ValueOf(line))) {
        ApplyFont();
        return;
    }
    ApplyValueKey(key, ValueOf(line));
}

void TXLabel::ApplyValueKey(const std::string& key, const std::string& value)
{
    for (const auto& [name, setter] : LabelKeys) {
        if (key == name) {
            setter(*this, value);
            return;
        }
    }
}

void TXLabel::ApplyFont()
{
    // GTK takes its own reference to the attribute list, so the temporary holder may release it at
    // the end of the statement.
    if (GtkLabel* label = PlatformLabel())
        gtk_label_set_attributes(label, NewFontAttributes(m_font).get());
}

void TXLabel::SetCaption(const std::string& text)
{
    ShowText(text);
}

void TXLabel::ShowText(const std::string& text)
{
    // The caption is kept even without a platform label, because TextValue answers from it.
    m_caption = text;
    if (GtkLabel* label = PlatformLabel())
        gtk_label_set_text(label, text.c_str());
}

void TXLabel::SetStyle(const std::string& style)
{
    Style = style;
    // Any other style is shown as its own name: "Page Title" reads "Page Title" until SetCaption
    // brings a real one.
    if (style != "Custom Text")
        ShowText(style);
}

void TXLabel::SetText(const std::string& text)
{
    Text = text;
    if (Style == "Custom Text")
        ShowText(text);
}

void TXLabel::SetColor(TColor color)
{
    m_color = color;
    // A colour set while transparent is only remembered; SetTransparent(false) paints it later.
    if (Control && !m_transparent)
        Control->SetBackground(color);
}

void TXLabel::SetTransparent(bool on)
{
    m_transparent = on;
    if (Control)
        Control->SetBackground(on ? std::nullopt : std::optional<TColor>(m_color));
}

void TXLabel::SetAlignment(const std::string& text)
{
    Alignment = text;
    m_anchors = AnchorsFromAlignment(text);
    if (Control)
        Control->Anchoring.Anchors = m_anchors;
}

void TXLabel::SetHeight(int height)
{
    m_height = height;
    if (Control) {
        TBounds bounds = Control->Bounds();
        bounds.Height = height;
        Control->SetBounds(bounds);
    }
}

void TXLabel::SetVisible(bool visible)
{
    if (Control)
        Control->SetVisible(visible);
}

void TXLabel::Relayout()
{
    // Starts from the design values, not from the current bounds, so repeated calls do not add up.
    // The height never comes from the placement.
    const TPlacement place = ControlPlacement(LayoutInputFor(GetMainForm(), Left, Top, Width, m_anchors));
    if (!Control)
        return;
    Control->SetBounds(TBounds{place.X, place.Y, place.Width, m_height});
    Control->Placed();
}

}
