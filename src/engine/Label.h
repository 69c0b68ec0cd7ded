#pragma once
// The label element: one line of text on the main window, a panel or another element's
// control — a fixed text, the current page title or the current status text.
#include "engine/ControlLayer.h"
#include "engine/Wyv.h"
#include "skinwin/Colors.h"

#include <memory>
#include <string>

namespace fab {

class TXLabel : public TXControl {
public:
    explicit TXLabel(TWXFabrikor& owner);
    ~TXLabel() override;

    void ApplyKey(const std::string& line, int mode) override;
    // The text the label shows.
    std::string TextValue() override { return m_caption; }
    // Places the label by its design values, the anchors and the main window's growth.
    void Relayout() override;
    // Shows a text: a "Page Title" or "Status" label follows its web view with it.
    virtual void SetCaption(const std::string& text);

    void SetColor(TColor color);
    void SetStyle(const std::string& style);
    void SetText(const std::string& text);
    void SetTransparent(bool on);
    void SetAlignment(const std::string& text);
    void SetHeight(int height);
    void SetVisible(bool visible);
    // The font the keys built; the platform label shows it.
    const TFontSpec& GetFont() const { return m_font; }
    const TAnchors& Anchors() const { return m_anchors; }
    int CurrentHeight() const { return m_height; }

    // The platform label in its box; none without a display.
    std::unique_ptr<TControlBox> Control;

    std::string Style;
    std::string Text;
    // Stored only.
    std::string Hint;
    std::string Navigationtarget;
    std::string Pressaction;
    std::string Target;
    int Top = 0;
    int Left = 0;
    int Width = 0;
    std::string Alignment;

private:
    GtkLabel* PlatformLabel() const;
    // What the label shows, by its style and text or by its web view.
    void ShowText(const std::string& text);
    void ApplyFont();
    void ApplyValueKey(const std::string& key, const std::string& value);

    std::string m_caption;
    TFontSpec m_font;
    TAnchors m_anchors;
    // A label paints the button face colour until a "Color" or "Transparent" line says otherwise.
    TColor m_color = clBtnFace;
    bool m_transparent = false;
    int m_height = 17;
};

}
