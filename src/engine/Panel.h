#pragma once
// The panel element: a top-level skinned window of its own that buttons, labels, edits and
// secondary web views may stand on. Its style makes it a free window dragged by its skin,
// a window kept beside the main window that drags the main window, or a menu that hides
// itself once the mouse is found outside it.
#include "engine/Anchors.h"
#include "engine/Wyv.h"
#include "skinwin/UWyvForm.h"

#include <glib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace fab {

// Where the placement rule puts a "Relative" or "Menu" panel: the design offset from the
// main window's origin (less the main dialog's design origin), shifted by the main window's
// growth on each axis whose near anchor is missing.
struct TPanelPlacementInput {
    int MainLeft = 0;
    int MainTop = 0;
    int OLeft = 0;
    int OTop = 0;
    int DesignLeft = 0;
    int DesignTop = 0;
    int Dx = 0;
    int Dy = 0;
};
std::pair<int, int> PanelPlacement(const TPanelPlacementInput& in, const TAnchors& anchors);

// Whether a screen point lies in a window's bounds rectangle; the right and bottom edge
// lines lie outside.
bool PointInBounds(int x, int y, int left, int top, int width, int height);

class TXPanel : public TXControl {
public:
    explicit TXPanel(TWXFabrikor& owner);
    ~TXPanel() override;

    void ApplyKey(const std::string& line, int mode) override;

    // The commands "Move", "Show" and "Hide".
    virtual void StartMove();
    virtual void ShowPanel();
    virtual void HidePanel();
    // Places the panel again beside the main window; "Relative" and "Menu" panels follow it.
    void Relayout() override;
    // The panel's skinned window and the name of its skin image, which a state shapes and
    // sizes; none without a display.
    virtual TWyvForm* SkinWindow() { return Window.get(); }
    virtual std::string SkinBitmapName() const { return BitmapName; }
    // The controls whose "Parent" names the panel stand in its window's client.
    GtkWidget* ParentControl() override;

    // The window's show handler, the menu timer's tick, and the skin's mouse-down handler
    // that a "Free" style gives the window.
    void PanelShow();
    void TimerTimer();
    void MovePanelLayer(TMouseButton button, TShiftState shift, int32_t x, int32_t y, TCustomLayer* layer);

    int GetTop() const;
    void SetTop(int value);
    int GetLeft() const;
    void SetLeft(int value);

    const TAnchors& Anchors() const { return m_anchors; }
    bool TimerEnabled() const { return m_timer != 0; }
    bool StaysOnTop() const { return m_stayOnTop; }

    // Null without a display: the panel then keeps only its values.
    std::unique_ptr<TWyvForm> Window;
    std::string BitmapName;
    std::string Style;
    int DesignTop = 0;
    int DesignLeft = 0;
    std::string AlignmentText;

private:
    void SetStyle(const std::string& value);
    void SetBitmap(const std::string& value);
    void SetVisible(bool visible);
    void SetStayOnTop(bool on);
    void ApplyTop(int value);
    void ApplyLeft(int value);
    bool FollowsMainWindow() const { return Style == "Relative" || Style == "Menu"; }
    // The main window's position and its design origin, for the rules that place a panel
    // beside it; zeros for a part that is missing.
    TPanelPlacementInput PlacementBase() const;
    void BeginDrag();
    void EnableTimer();
    void DisableTimer();

    static void on_window_show(GtkWidget* widget, gpointer self);
    static gboolean on_menu_timer(gpointer self);

    TAnchors m_anchors;
    gulong m_showHandler = 0;
    guint m_timer = 0;
    bool m_stayOnTop = false;
};

}
