#pragma once
// The common control layer of the elements that stand as a platform control on a window
// (labels, edits): their font keys, the layout rule that places them by design values,
// anchors and the main window's growth, and the box that holds the control on its parent.
#include "engine/Anchors.h"
#include "engine/Wyv.h"
#include "platform/GObjectPtr.h"
#include "skinwin/Colors.h"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace fab {

// The font keys of labels and edits ("Fontname", "Fontcolor", "Fontheight", "Fontstyle").
struct TFontSpec {
    std::string Name;
    std::optional<TColor> Color;
    // The platform font's convention: a negative value is the character height in pixels,
    // a positive one the cell height, leading included; 0 keeps the desktop's size.
    int Height = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool operator==(const TFontSpec&) const = default;
};

// Applies one font key; false when the key is none of the four. Numbers convert strictly.
bool ApplyFontKey(TFontSpec& font, const std::string& key, const std::string& value);
struct PangoAttrListDeleter {
    void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
using PangoAttrListPtr = std::unique_ptr<PangoAttrList, PangoAttrListDeleter>;

// The font as Pango attributes, for a label or an entry.
PangoAttrListPtr NewFontAttributes(const TFontSpec& font);

// Where the layout puts a label or an edit, before any adjustment of its own kind.
struct TPlacement {
    int X = 0;
    int Y = 0;
    int Width = 0;
    bool operator==(const TPlacement&) const = default;
};

// The inputs of the layout: the design values, the anchors and the main window's growth.
struct TLayoutInput {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    TAnchors Anchors;
    // The main window's size minus its skin image's own size.
    int Dx = 0;
    int Dy = 0;
    // The Main Dialog's "Width" and the main window's current width.
    int DesignWidth = 0;
    int WindowWidth = 0;
};

// Left and right: stretched by dx; right only: shifted by dx; neither: the left edge keeps
// its proportion of the design width (halves to the even neighbour); y shifts by dy unless
// anchored at the top. A design width of 0 leaves the left edge where it was designed.
TPlacement ControlPlacement(const TLayoutInput& input);

// The layout inputs of the main window an element belongs to; no growth without a window.
TLayoutInput LayoutInputFor(TWXFabrikor& main, int left, int top, int width, const TAnchors& anchors);

// A control's own window on its parent: it clips the control to the bounds it is given, as
// a skin's controls are cut off at their design size, paints the background colour unless
// transparent, and follows its parent's size by its anchors between two layouts.
class TControlBox {
public:
    // Whether other elements' controls may be placed inside the box.
    enum class THosting { Controls, Nothing };

    explicit TControlBox(GtkWidget* content, THosting hosting = THosting::Controls);
    ~TControlBox();
    TControlBox(const TControlBox&) = delete;
    TControlBox& operator=(const TControlBox&) = delete;

    GtkWidget* Widget() const { return m_box.get(); }
    GtkWidget* Content() const { return m_content; }

    // Puts the box into the container that holds controls at positions: the container
    // itself, or the nearest one around it, placed over the named control.
    void SetParent(GtkWidget* container);
    bool HasParent() const { return m_host.get() != nullptr; }
    GtkWidget* Host() const { return m_host.get(); }

    TBounds Bounds() const { return m_bounds; }
    void SetBounds(const TBounds& bounds);
    // The layout has just placed the box: the anchors measure from here.
    void Placed();

    // Nothing paints the background while it is empty.
    void SetBackground(std::optional<TColor> color);
    std::optional<TColor> Background() const { return m_background; }
    void SetVisible(bool visible);
    bool Visible() const;

    TAnchoring Anchoring;
    // The size of the window the box stands in, as the anchors measure it.
    std::optional<std::pair<int, int>> ParentSize() const;
    GtkWidget* SizedParent() const;

private:
    static gboolean on_box_draw(GtkWidget* widget, cairo_t* cr, gpointer self);

    GObjectPtr<GtkWidget> m_box;
    GtkWidget* m_content = nullptr;
    // The container the box stands in, and the control it was put over, if another.
    GObjectPtr<GtkWidget> m_host;
    GObjectPtr<GtkWidget> m_over;
    TBounds m_bounds{0, 0, 0, 0};
    // The size asked of the box and its content, and the box's place on its host, as last set.
    std::optional<std::pair<int, int>> m_size;
    std::optional<std::pair<int, int>> m_place;
    std::optional<TColor> m_background;
};

// Makes the anchors of a box on the main window measure the main window's own size, which
// its allocation may still lag behind.
void MeasureMainWindow(TControlBox& box, TWXFabrikor& main);

// The container a "Parent" name gives a label or an edit: the element's control, the main
// window's client for the main window itself; null when the name yields nothing.
GtkWidget* ParentContainerFor(TWXFabrikor& main, const std::string& name);

}
