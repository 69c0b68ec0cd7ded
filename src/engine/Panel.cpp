/*
 * Turns a panel's description lines into a top-level window and keeps that window placed,
 * draggable or self-hiding as its style asks. ApplyKey hands each line to a setter, and how Top
 * and Left act depends on the style read before them. The design offsets are stored, so Relayout
 * can work out the place afresh from the main window after it has moved or grown. A menu's show
 * signal starts a timer, and the tick that finds the pointer outside stops it and hides the
 * window. Without a display Window is null, and the window operations do nothing.
 */
#include "engine/Panel.h"

#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "engine/WindowPart.h"
#include "platform/CallbackGuard.h"
#include "platform/PointerState.h"
#include "skinwin/KUtilities.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>

namespace fab {

namespace {

// The menu panel looks for the mouse this often while it is shown.
constexpr guint MenuTimerIntervalMs = 30;

// Positions are 32-bit values; a sum beyond that range stops at its edge.
int ClampedSum(int64_t value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The press that a drag starts from: the event being handled, else a press of the left
// button still held, as a command run from a button's mouse-down may arrive without one.
std::optional<GdkEventButton> CurrentPress(GtkWidget* widget)
{
    if (auto press = CurrentButtonPress())
        return press;
    const auto pointer = QueryPointer(widget);
    if (!pointer || !(pointer->Buttons & GDK_BUTTON1_MASK))
        return std::nullopt;
    GdkEventButton press{};
    press.type = GDK_BUTTON_PRESS;
    press.button = 1;
    press.x_root = pointer->RootX;
    press.y_root = pointer->RootY;
    // A queried pointer position comes with no event time, so GDK's current-time constant takes
    // its place.
    press.time = GDK_CURRENT_TIME;
    return press;
}

}

// With MainLeft 100, OLeft 10, DesignLeft 300 and Dx 50, a panel anchored left lands at x 390;
// without the left anchor it moves with the growth to 440.
std::pair<int, int> PanelPlacement(const TPanelPlacementInput& in, const TAnchors& anchors)
{
    // Widening the first operand makes the whole sum 64-bit, so nothing overflows before
    // ClampedSum limits it.
    int64_t x = int64_t{in.MainLeft} - in.OLeft + in.DesignLeft;
    int64_t y = int64_t{in.MainTop} - in.OTop + in.DesignTop;
    if (!anchors.Left)
        x += in.Dx;
    if (!anchors.Top)
        y += in.Dy;
    return {ClampedSum(x), ClampedSum(y)};
}

bool PointInBounds(int x, int y, int left, int top, int width, int height)
{
    // The far edge is summed in 64 bits, as left plus width may pass the int range. A left of 10
    // and a width of 5 hold x from 10 to 14; a width of 0 holds no point.
    const int64_t px = x;
    const int64_t py = y;
    return px >= left && px < int64_t{left} + width && py >= top && py < int64_t{top} + height;
}

TXPanel::TXPanel(TWXFabrikor& owner)
    : TXControl(owner)
{
    // Without a display there is no window to make; the panel keeps only its values.
    if (!gdk_display_get_default())
        return;
    Window = std::make_unique<TWyvForm>();
    gtk_window_set_decorated(Window->Window(), FALSE);
    Window->Graphic->SetNineSlice(false);
    m_showHandler = g_signal_connect(Window->Widget(), "show", G_CALLBACK(on_window_show), this);
}

TXPanel::~TXPanel()
{
    // The timer carries a raw pointer to this panel, so it must be gone before the panel is.
    DisableTimer();
    if (!Window)
        return;
    Guarded("TXPanel::~TXPanel", [&] {
        // The show handler and the mouse-down lambda also hold this panel; both are detached
        // before the window is destroyed, so its teardown cannot call back into them.
        g_signal_handler_disconnect(Window->Widget(), m_showHandler);
        Window->OnMouseDown = nullptr;
        Window.reset();
    });
}

void TXPanel::ApplyKey(const std::string& line, int mode)
{
    if (ApplyNameKey(line, mode))
        return;
    const std::string key = NameOf(line);
    const std::string value = ValueOf(line);
    if (key == "Top") {
        ApplyTop(StrToInt(value));
    } else if (key == "Left") {
        ApplyLeft(StrToInt(value));
    } else if (key == "Alignment") {
        AlignmentText = value;
        m_anchors = AnchorsFromAlignment(value);
    } else if (key == "Bitmap") {
        SetBitmap(value);
    } else if (key == "Style") {
        SetStyle(value);
    } else if (key == "InvisibleColor") {
        const int color = StrToInt(value);
        if (Window)
            Window->Graphic->SetTransparentColor(color);
    } else if (key == "ZOrder") {
        // The widget is looked up when the callback runs, not when the line is read; a panel
        // without a window yields null.
        GetMainForm().AddZOrder(StrToInt(value), [this] { return Window ? Window->Widget() : nullptr; });
    } else if (key == "Visible") {
        SetVisible(StrToBool(value));
    }
}

void TXPanel::ApplyTop(int value)
{
    // The rule of the style in force when the line is read.
    if (FollowsMainWindow()) {
        // The main window's growth is left out here: a design top of 40 with the main window at
        // 200 and OTop 15 gives 225. Relayout adds the growth for an unanchored axis once the
        // state's block has been read.
        const TPanelPlacementInput base = PlacementBase();
        SetTop(ClampedSum(int64_t{value} + base.MainTop - base.OTop));
    } else if (GetMainForm().SetStateFlag) {
        // ChangeState clears this flag, so a panel that does not follow the main window then keeps
        // its current top, while the design value is still stored below.
        SetTop(value);
    }
    DesignTop = value;
}

void TXPanel::ApplyLeft(int value)
{
    if (FollowsMainWindow()) {
        const TPanelPlacementInput base = PlacementBase();
        SetLeft(ClampedSum(int64_t{value} + base.MainLeft - base.OLeft));
    } else {
        SetLeft(value);
    }
    DesignLeft = value;
}

void TXPanel::SetStyle(const std::string& value)
{
    Style = value;
    if (value.find("Free") != std::string::npos) {
        if (Window) {
            Window->OnMouseDown = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y, TCustomLayer* l) {
                Guarded("TXPanel OnMouseDown", [&] { MovePanelLayer(b, s, x, y, l); });
            };
        }
        // Any style containing "Free" can be dragged, but only the exact word "Free" gives up
        // staying above other windows.
        SetStayOnTop(value != "Free");
    }
    if (value == "Relative") {
        if (Window) {
            Window->OnMouseDown = [this](TMouseButton b, TShiftState, int32_t, int32_t, TCustomLayer*) {
                Guarded("TXPanel OnMouseDown", [&] {
                    // The main window's own drag: moving it re-places this panel beside it.
                    TWindowPart* main = GetMainForm().WindowPart;
                    if (b == TMouseButton::mbLeft && main)
                        main->BeginMoveDrag();
                });
            };
        }
        SetStayOnTop(true);
    }
    if (value == "Menu")
        SetStayOnTop(true);
}

void TXPanel::SetStayOnTop(bool on)
{
    m_stayOnTop = on;
    if (Window)
        gtk_window_set_keep_above(Window->Window(), on);
}

void TXPanel::SetBitmap(const std::string& value)
{
    BitmapName = value;
    if (!Window)
        return;
    Window->Graphic->SetFileName(value);
    // A file that cannot be loaded gives the fallback picture, and its size.
    const TBitmapRef skin = MediaList().GetBitmap(value);
    // Only the size follows the new skin; the window keeps its position.
    Window->SetBounds(Window->Left(), Window->Top(), skin->Width(), skin->Height());
}

void TXPanel::SetVisible(bool visible)
{
    if (!Window)
        return;
    if (visible)
        Window->Show();
    else
        Window->Hide();
}

// The design offsets stay zero here; Relayout fills them in, while ApplyTop and ApplyLeft add the
// value they have just read.
TPanelPlacementInput TXPanel::PlacementBase() const
{
    TPanelPlacementInput in;
    const TWXFabrikor& main = GetMainForm();
    if (main.MainDialog) {
        in.OLeft = main.MainDialog->OLeft;
        in.OTop = main.MainDialog->OTop;
    }
    if (TWindowPart* window = GetMainForm().WindowPart) {
        in.MainLeft = window->Left();
        in.MainTop = window->Top();
        std::tie(in.Dx, in.Dy) = window->Growth();
    }
    return in;
}

// The style is not checked here: the callers pick out "Relative" and "Menu" panels, and a free
// panel passed in would lose the place it was dragged to.
void TXPanel::Relayout()
{
    if (!Window)
        return;
    TPanelPlacementInput in = PlacementBase();
    in.DesignLeft = DesignLeft;
    in.DesignTop = DesignTop;
    const auto [x, y] = PanelPlacement(in, m_anchors);
    Window->SetBounds(x, y, Window->Width(), Window->Height());
}

GtkWidget* TXPanel::ParentControl()
{
    return Window ? GTK_WIDGET(Window->Client()) : nullptr;
}

int TXPanel::GetTop() const
{
    return Window ? Window->Top() : 0;
}

void TXPanel::SetTop(int value)
{
    if (Window)
        Window->SetBounds(Window->Left(), value, Window->Width(), Window->Height());
}

int TXPanel::GetLeft() const
{
    return Window ? Window->Left() : 0;
}

void TXPanel::SetLeft(int value)
{
    if (Window)
        Window->SetBounds(value, Window->Top(), Window->Width(), Window->Height());
}

void TXPanel::ShowPanel()
{
    if (!Window)
        return;
    Window->Show();
    Window->BringToFront();
}

void TXPanel::HidePanel()
{
    if (Window)
        Window->Hide();
}

void TXPanel::StartMove()
{
    BeginDrag();
}

void TXPanel::MovePanelLayer(TMouseButton button, TShiftState, int32_t, int32_t, TCustomLayer*)
{
    if (button == TMouseButton::mbLeft)
        BeginDrag();
}

void TXPanel::BeginDrag()
{
    if (!Window)
        return;
    // The window manager's move loop (or GTK's own, without one) takes over the pointer,
    // which also ends the press's implicit grab.
    if (auto press = CurrentPress(Window->Widget()))
        gtk_window_begin_move_drag(Window->Window(), static_cast<gint>(press->button),
                                   static_cast<gint>(press->x_root), static_cast<gint>(press->y_root), press->time);
}

void TXPanel::PanelShow()
{
    // A panel never has a caption or a sizing frame, whatever the window manager was told.
    if (Window)
        gtk_window_set_decorated(Window->Window(), FALSE);
    // This runs from the window's show signal, so the timer starts whether the panel was shown by
    // a command or by a "Visible" line.
    if (Style == "Menu")
        EnableTimer();
}

void TXPanel::TimerTimer()
{
    if (!Window)
        return;
    GdkDisplay* display = gtk_widget_get_display(Window->Widget());
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // Without a pointer the position is unknown: the menu stays and asks again.
    if (!pointer)
        return;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // Both the pointer and the window bounds are in screen coordinates. While the pointer is
    // inside, the timer is left running and the next tick looks again.
    if (PointInBounds(x, y, Window->Left(), Window->Top(), Window->Width(), Window->Height()))
        return;
    DisableTimer();
    Window->Hide();
}

void TXPanel::EnableTimer()
{
    // HidePanel leaves the timer running, so a menu shown again before a tick has stopped it keeps
    // its one timer instead of gaining a second.
    if (m_timer == 0)
        m_timer = g_timeout_add(MenuTimerIntervalMs, on_menu_timer, this);
}

void TXPanel::DisableTimer()
{
    if (m_timer != 0)
        g_source_remove(m_timer);
    // Zero means no timer; EnableTimer and on_menu_timer both rely on it.
    m_timer = 0;
}

void TXPanel::on_window_show(GtkWidget*, gpointer self)
{
    Guarded("TXPanel::on_window_show", [&] { static_cast<TXPanel*>(self)->PanelShow(); });
}

gboolean TXPanel::on_menu_timer(gpointer self)
{
    auto* panel = static_cast<TXPanel*>(self);
    Guarded("TXPanel::on_menu_timer", [&] { panel->TimerTimer(); });
    // A tick that hid the menu has already removed the source and zeroed the id, so the return
    // value must agree. The panel is read after the tick and must therefore outlive it.
    if (panel->m_timer != 0)
        return G_SOURCE_CONTINUE;
    return G_SOURCE_REMOVE;
}

}
