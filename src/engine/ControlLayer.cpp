/*
 * Turns the design values of a label or an edit into a control standing on the window. Font keys
 * gather in a TFontSpec that becomes Pango attributes, while LayoutInputFor collects the window's
 * growth and ControlPlacement works out the place from it. The element passes that place to
 * TControlBox::SetBounds and then calls Placed, from where the anchors take over until the next
 * layout. The box may be sized before it has a parent; its position is applied once SetParent has
 * found a host.
 */
#include "engine/ControlLayer.h"

#include "engine/Description.h"
#include "engine/Fabrikor.h"
#include "engine/MainDialog.h"
#include "engine/WindowPart.h"
#include "platform/CallbackGuard.h"
#include "platform/WidgetRelease.h"
#include "skinwin/PlacedChildren.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace fab {

namespace {

constexpr int MaxCoordinate = 32767;

// The comparisons are negated so that NaN, for which both are false, ends at the minimum instead
// of reaching the cast, which is undefined outside the int range. A value in range loses its
// fraction toward zero.
int ClampToInt(double value)
{
    if (!(value > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(value < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// Sums that a hostile description could push past the integer range saturate instead.
int SaturatedAdd(int a, int b)
{
    // A double holds the sum of two ints exactly, so only the range can be exceeded: 2147483647 +
    // 1 comes back as 2147483647.
    return ClampToInt(static_cast<double>(a) + static_cast<double>(b));
}

// The word is compared whole and can only switch a style on, so several "Fontstyle" lines add up.
// An unknown word changes nothing.
void SetFontStyle(TFontSpec& font, const std::string& word)
{
    if (word == "Bold")
        font.Bold = true;
    else if (word == "Italic")
        font.Italic = true;
    else if (word == "Underline")
        font.Underline = true;
    else if (word == "StrikeOut")
        font.StrikeOut = true;
}

bool HoldsPlacedChildren(GtkWidget* widget)
{
    return GTK_IS_FIXED(widget) || GTK_IS_LAYOUT(widget);
}

}

// True means the key was recognised, even when a "Fontstyle" word was not, and TXEdit then looks
// no further. StrToInt throws before the assignment, so a bad number leaves the font as it was.
bool ApplyFontKey(TFontSpec& font, const std::string& key, const std::string& value)
{
    if (key == "Fontname")
        font.Name = value;
    else if (key == "Fontcolor")
        font.Color = StrToInt(value);
    else if (key == "Fontheight")
        font.Height = StrToInt(value);
    else if (key == "Fontstyle")
        SetFontStyle(font, value);
    else
        return false;
    return true;
}

PangoAttrListPtr NewFontAttributes(const TFontSpec& font)
{
    PangoAttrListPtr held(pango_attr_list_new());
    // The list takes ownership of each attribute inserted, so releasing the list is enough.
    PangoAttrList* list = held.get();
    if (!font.Name.empty())
        pango_attr_list_insert(list, pango_attr_family_new(font.Name.c_str()));
    if (font.Height != 0) {
        // A cell height holds the internal leading, about a fifth of it on common faces.
        const double pixels = font.Height < 0 ? -static_cast<double>(font.Height) : font.Height * 0.8;
        // The cap also keeps the product with PANGO_SCALE well inside an int.
        const double clamped = std::min(pixels, 1000.0);
        pango_attr_list_insert(list, pango_attr_size_new_absolute(static_cast<int>(clamped * PANGO_SCALE)));
    }
    if (font.Color) {
        const uint32_t rgb = ColorToRGB(*font.Color);
        // Pango channels have 16 bits: multiplying by 257 repeats the byte, so 0xFF becomes 0xFFFF
        // and 0x80 becomes 0x8080. Red is the lowest byte.
        const auto channel = [](uint32_t v) { return static_cast<guint16>((v & 0xFF) * 257); };
        pango_attr_list_insert(list, pango_attr_foreground_new(channel(rgb), channel(rgb >> 8), channel(rgb >> 16)));
    }
    if (font.Bold)
        pango_attr_list_insert(list, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    if (font.Italic)
        pango_attr_list_insert(list, pango_attr_style_new(PANGO_STYLE_ITALIC));
    if (font.Underline)
        pango_attr_list_insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.StrikeOut)
        pango_attr_list_insert(list, pango_attr_strikethrough_new(TRUE));
    return held;
}

// With Left 100, Width 200 and Dx 50, both side anchors give a width of 250 at 100, the right one
// alone gives X 150, and the left one alone changes nothing. A shrinking window can make the width
// negative; SetBounds raises it to 0.
TPlacement ControlPlacement(const TLayoutInput& in)
{
    TPlacement place{in.Left, in.Anchors.Top ? in.Top : SaturatedAdd(in.Top, in.Dy), in.Width};
    if (in.Anchors.Left && in.Anchors.Right) {
        place.Width = SaturatedAdd(in.Width, in.Dx);
    } else if (in.Anchors.Right) {
        place.X = SaturatedAdd(in.Left, in.Dx);
    } else if (!in.Anchors.Left && in.DesignWidth != 0) {
        // nearbyint rounds halves to the even neighbour in the default rounding mode.
        const double x = static_cast<double>(in.Left) / in.DesignWidth * in.WindowWidth;
        // Left 100 in a design width of 800 comes to 102.5 on a window 820 wide, and is placed at
        // 102.
        place.X = ClampToInt(std::nearbyint(x));
    }
    return place;
}

TLayoutInput LayoutInputFor(TWXFabrikor& main, int left, int top, int width, const TAnchors& anchors)
{
    TLayoutInput input{left, top, width, anchors, 0, 0, 0, 0};
    if (main.MainDialog)
        input.DesignWidth = main.MainDialog->Width;
    // Until a window is there to ask, the current width equals the design width, so the
    // proportional rule returns Left itself.
    input.WindowWidth = input.DesignWidth;
    if (TWindowPart* window = main.WindowPart) {
        std::tie(input.Dx, input.Dy) = window->Growth();
        input.WindowWidth = window->Width();
    }
    return input;
}

}

// A box that hosts nothing needs one window, where a layout has two: thousands of labels
// move and draw half the windows. Otherwise it is what a layout is to its one child: it asks
// for no size of its own, places the child at its corner at the child's own size, cuts it
// off at its bounds, and its window takes the events a layout's takes and no more, so that
// a click passes through it to the window below as it passes through a layout.
struct FabSingleBox {
    // The parent instance must stay the first member, since GObject casts the same pointer between
    // both types.
    GtkEventBox parent;
};

struct FabSingleBoxClass {
    GtkEventBoxClass parent_class;
};

G_DEFINE_TYPE(FabSingleBox, fab_single_box, GTK_TYPE_EVENT_BOX)

static void fab_single_box_no_size(GtkWidget*, gint* minimum, gint* natural)
{
    *minimum = 0;
    *natural = 0;
}

// Replaces the event box's own allocation, which would stretch the child over the whole box. The
// child's position is 0, 0 because the box has a window of its own and coordinates count from its
// corner.
static void fab_single_box_size_allocate(GtkWidget* widget, GtkAllocation* allocation)
{
    gtk_widget_set_allocation(widget, allocation);
    if (gtk_widget_get_realized(widget))
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y, allocation->width,
                               allocation->height);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (!child || !gtk_widget_get_visible(child))
        return;
    GtkRequisition size;
    // This minimum includes the size request that SetBounds puts on the content. A child that
    // needs more still gets it, and the box's window cuts off the excess.
    gtk_widget_get_preferred_size(child, &size, nullptr);
    GtkAllocation placed{0, 0, size.width, size.height};
    gtk_widget_size_allocate(child, &placed);
}

static void fab_single_box_realize(GtkWidget* widget)
{
    // The parent class creates the window, so the mask can be set only afterwards. Setting it
    // replaces the event box's wider mask, whose button events would otherwise stop here; events
    // requested on the widget itself are kept.
    GTK_WIDGET_CLASS(fab_single_box_parent_class)->realize(widget);
    if (GdkWindow* window = gtk_widget_get_window(widget))
        gdk_window_set_events(window, static_cast<GdkEventMask>(gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK
                                                                 | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK));
}

static void fab_single_box_class_init(FabSingleBoxClass* klass)
{
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->get_preferred_width = fab_single_box_no_size;
    widget->get_preferred_height = fab_single_box_no_size;
    widget->size_allocate = fab_single_box_size_allocate;
    widget->realize = fab_single_box_realize;
}

static void fab_single_box_init(FabSingleBox* box)
{
    // The box's background is its element's colour or nothing, never the theme's.
    gtk_widget_set_app_paintable(GTK_WIDGET(box), TRUE);
}

namespace fab {

namespace {

// Both kinds come back with a floating reference, which the constructor sinks.
GtkWidget* NewBox(TControlBox::THosting hosting)
{
    if (hosting == TControlBox::THosting::Controls)
        return gtk_layout_new(nullptr, nullptr);
    return GTK_WIDGET(g_object_new(fab_single_box_get_type(), nullptr));
}

}

// The box's widget owns the content as its child, and m_content is a plain pointer to it. The draw
// handler and the anchoring functions capture this object's address, so it must not be copied or
// moved.
TControlBox::TControlBox(GtkWidget* content, THosting hosting)
    : m_box(GObjectPtr<GtkWidget>::refSink(NewBox(hosting)))
    , m_content(content)
{
    if (GTK_IS_LAYOUT(m_box.get()))
        gtk_layout_put(GTK_LAYOUT(m_box.get()), content, 0, 0);
    else
        gtk_container_add(GTK_CONTAINER(m_box.get()), content);
    gtk_widget_show(content);
    gtk_widget_show(m_box.get());
    g_signal_connect(m_box.get(), "draw", G_CALLBACK(on_box_draw), this);
    Anchoring.GetBounds = [this] { return m_bounds; };
    Anchoring.SetBounds = [this](const TBounds& b) { SetBounds(b); };
    Anchoring.ParentSize = [this] { return ParentSize(); };
}

TControlBox::~TControlBox()
{
    Anchoring.Watch(nullptr);
    // The widget can outlive this object if something else holds a reference, and its draw handler
    // would then be called with a dead pointer.
    g_signal_handlers_disconnect_by_data(m_box.get(), this);
    ReleaseWidget(m_box.get());
}

void TControlBox::SetParent(GtkWidget* container)
{
    GtkWidget* host = container;
    while (host && !HoldsPlacedChildren(host))
        host = PlacedContainer(host);
    // With no suitable container around it, the box stays where it was.
    if (!host)
        return;
    Anchoring.Watch(nullptr);
    RemovePlaced(m_box.get());
    m_host = GObjectPtr<GtkWidget>::ref(host);
    m_over = GObjectPtr<GtkWidget>::ref(container == host ? nullptr : container);
    PutPlaced(host, m_box.get(), 0, 0);
    // Records the place just given on the new host. The place on the old host, if left here, could
    // equal the new one and make SetBounds skip the move.
    m_place = {0, 0};
    SetBounds(m_bounds);
    Anchoring.Watch(SizedParent());
}

void TControlBox::SetBounds(const TBounds& bounds)
{
    // The bounds are kept as asked, before clamping, so that SetParent can apply them again on
    // another host.
    m_bounds = bounds;
    // X11 coordinates are 16-bit: a larger design value would only make GTK fail.
    const int width = std::clamp(bounds.Width, 0, MaxCoordinate);
    const int height = std::clamp(bounds.Height, 0, MaxCoordinate);
    // A size or a place asked for again would lay the control out and draw it again.
    if (m_size != std::pair{width, height}) {
        m_size = {width, height};
        gtk_widget_set_size_request(m_box.get(), width, height);
        gtk_widget_set_size_request(m_content, width, height);
    }
    GtkWidget* host = m_host.get();
    // The size is already set at this point; a box without a host, or taken out of it, gets no
    // position.
    if (!host || PlacedContainer(m_box.get()) != host)
        return;
    int x = bounds.Left;
    int y = bounds.Top;
    // Over another element's control the bounds count from that control's corner.
    if (m_over) {
        int ox = 0;
        int oy = 0;
        // The translation fails while either widget is unrealized, and the bounds then count from
        // the host's corner. With the control at 40, 10, bounds at 5, 5 give 45, 15.
        if (gtk_widget_translate_coordinates(m_over.get(), host, 0, 0, &ox, &oy)) {
            x = SaturatedAdd(x, ox);
            y = SaturatedAdd(y, oy);
        }
    }
    x = std::clamp(x, -MaxCoordinate, MaxCoordinate);
    y = std::clamp(y, -MaxCoordinate, MaxCoordinate);
    if (m_place == std::pair{x, y})
        return;
    m_place = {x, y};
    MovePlaced(m_box.get(), x, y);
}

void TControlBox::Placed()
{
    // Asks through the replaceable function first, so a box given to MeasureMainWindow starts from
    // the same size that its anchors measure later.
    Anchoring.Placed(Anchoring.ParentSize ? Anchoring.ParentSize() : ParentSize());
}

GtkWidget* TControlBox::SizedParent() const
{
    return m_host ? SizedAncestor(m_host.get()) : nullptr;
}

std::optional<std::pair<int, int>> TControlBox::ParentSize() const
{
    GtkWidget* parent = SizedParent();
    if (!parent)
        return std::nullopt;
    if (GTK_IS_WINDOW(parent)) {
        int width = 0;
        int height = 0;
        gtk_window_get_size(GTK_WINDOW(parent), &width, &height);
        return std::pair{width, height};
    }
    // Before it is realized a widget has no meaningful allocation, and anchors measured from it
    // would be wrong.
    if (!gtk_widget_get_realized(parent))
        return std::nullopt;
    return std::pair{gtk_widget_get_allocated_width(parent), gtk_widget_get_allocated_height(parent)};
}

void TControlBox::SetBackground(std::optional<TColor> color)
{
    m_background = color;
    gtk_widget_queue_draw(m_box.get());
}

void TControlBox::SetVisible(bool visible)
{
    gtk_widget_set_visible(m_box.get(), visible);
}

bool TControlBox::Visible() const
{
    return gtk_widget_get_visible(m_box.get());
}

gboolean TControlBox::on_box_draw(GtkWidget* widget, cairo_t* cr, gpointer self)
{
    // The handler runs before the widget's own drawing, which puts the background beneath the
    // content. Returning FALSE lets that drawing go on.
    return Guarded("TControlBox::on_box_draw", FALSE, [&] {
        auto* box = static_cast<TControlBox*>(self);
        if (!box->m_background)
            return FALSE;
        const uint32_t rgb = ColorToRGB(*box->m_background);
        cairo_save(cr);
        cairo_set_source_rgb(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0);
        cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
        cairo_fill(cr);
        cairo_restore(cr);
        return FALSE;
    });
}

void MeasureMainWindow(TControlBox& box, TWXFabrikor& main)
{
    // The lambda keeps references, so both objects must outlive its use. It compares the parent at
    // each call, so a box moved onto a panel is measured by that panel. A new box needs this call
    // again.
    box.Anchoring.ParentSize = [&box, &main]() -> std::optional<std::pair<int, int>> {
        TWindowPart* window = main.WindowPart;
        if (window && box.SizedParent() == main.WindowWidget)
            return std::pair{window->Width(), window->Height()};
        return box.ParentSize();
    };
}

GtkWidget* ParentContainerFor(TWXFabrikor& main, const std::string& name)
{
    // The null check matters: without it, an unknown name would match a main window whose widget
    // is still null.
    GtkWidget* control = main.FindParentControl(name);
    // The main window holds its controls in its client, where the web panel stands too.
    if (control && control == main.WindowWidget)
        if (TWindowPart* window = main.WindowPart)
            return window->ClientArea();
    return control;
}

}
