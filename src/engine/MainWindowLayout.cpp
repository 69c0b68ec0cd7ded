// The main window's layout and placement: its bounds, size and position, the web panel and
// the favourites beside the browser, the growth against the skin image that places the
// elements, and the panels that follow the window as it moves and resizes.
#include "engine/MainWindow.h"

#include "engine/Elements.h"
#include "platform/CallbackGuard.h"
#include "platform/Favorites.h"
#include "platform/Monitor.h"
#include "platform/Splitter.h"
#include "skinwin/KUtilities.h"
#include "skinwin/PlacedChildren.h"

#include <algorithm>

namespace fab {

void TWXMainWindow::FormResize()
{
    KeepWebPanelAnchored();
    RelayoutPanels();
}

void TWXMainWindow::WMMove()
{
    RelayoutPanels();
}

void TWXMainWindow::RelayoutPanels()
{
    for (const auto& [name, element] : Elements.Entries()) {
        auto* panel = dynamic_cast<TXPanel*>(element);
        if (panel && (panel->Style == "Relative" || panel->Style == "Menu"))
            panel->Relayout();
    }
}

void TWXMainWindow::SetBounds(int left, int top, int width, int height)
{
    // A window given bounds of its own no longer covers the screen as a maximized one.
    m_maximized = false;
    PlaceWindow(left, top, width, height);
}

void TWXMainWindow::PlaceWindow(int left, int top, int width, int height)
{
    // A new size reaches FormResize through the surface's OnResize.
    m_form->SetBounds(left, top, std::max(width, 1), std::max(height, 1));
    m_position = GdkPoint{left, top};
    WMMove();
}

void TWXMainWindow::SetSize(int width, int height)
{
    m_maximized = false;
    if (gtk_widget_get_realized(m_form->Widget())) {
        // The window stays where the window system put it.
        gint x = 0, y = 0;
        gtk_window_get_position(Window(), &x, &y);
        m_form->SetBounds(x, y, std::max(width, 1), std::max(height, 1));
        return;
    }
    m_form->SetBounds(Left(), Top(), std::max(width, 1), std::max(height, 1));
}

void TWXMainWindow::SetPositionDefault()
{
    m_centerWhenShown = false;
    gtk_window_set_position(Window(), GTK_WIN_POS_NONE);
}

void TWXMainWindow::SetPositionScreenCenter()
{
    // The skinned window places itself, so GTK's own centring would be overruled by its
    // next move: the show handler centres it once it has its design size.
    m_centerWhenShown = true;
}

void TWXMainWindow::CenterOnScreen()
{
    const auto area = PrimaryMonitorArea(m_form->Widget());
    if (area)
        SetBounds(area->x + (area->width - Width()) / 2, area->y + (area->height - Height()) / 2, Width(), Height());
}

void TWXMainWindow::UpdateNow()
{
    gtk_widget_queue_draw(m_form->Widget());
    gdk_display_flush(gtk_widget_get_display(m_form->Widget()));
}

void TWXMainWindow::SetWebPanelBounds(int left, int top, int width, int height)
{
    m_panel = GdkRectangle{left, top, std::max(width, 0), std::max(height, 0)};
    m_panelRightMargin = Width() - (left + m_panel.width);
    m_panelBottomMargin = Height() - (top + m_panel.height);
    MovePlaced(m_webPanel, left, top);
    gtk_widget_set_size_request(m_webPanel, m_panel.width, m_panel.height);
}

void TWXMainWindow::KeepWebPanelAnchored()
{
    // The panel is anchored to all four sides: it keeps its distances to every edge.
    const int width = Width() - m_panel.x - m_panelRightMargin;
    const int height = Height() - m_panel.y - m_panelBottomMargin;
    m_panel.width = std::max(width, 0);
    m_panel.height = std::max(height, 0);
    gtk_widget_set_size_request(m_webPanel, m_panel.width, m_panel.height);
}

void TWXMainWindow::SetWebPanelVisible(bool visible)
{
    gtk_widget_set_visible(m_webPanel, visible);
}

bool TWXMainWindow::WebPanelVisible() const
{
    return gtk_widget_get_visible(m_webPanel);
}

void TWXMainWindow::SetFavoritesWidths(int list, int splitter)
{
    m_splitterWidth = splitter;
    gtk_widget_set_size_request(m_splitter->Widget(), splitter, -1);
    gtk_widget_set_visible(m_splitter->Widget(), splitter > 0);
    SetFavoritesListWidth(list);
    if (list > 0)
        m_favorites->Reload();
}

GtkWidget* TWXMainWindow::SplitterWidget() const
{
    return m_splitter->Widget();
}

void TWXMainWindow::SetFavoritesListWidth(int list)
{
    m_favoritesWidth = list;
    gtk_widget_set_size_request(m_favorites->Widget(), list, -1);
    gtk_widget_set_visible(m_favorites->Widget(), list > 0);
}

void TWXMainWindow::SetSkinTransparentColor(int32_t color)
{
    m_form->Graphic->SetTransparentColor(static_cast<TColor>(color));
}

std::pair<int, int> TWXMainWindow::SkinImageSize(const std::string& fileName) const
{
    // The cache hands out its fallback picture for a skin it cannot read, and its size counts.
    const TBitmapRef image = MediaList().GetBitmap(fileName);
    return {image->Width(), image->Height()};
}

std::pair<int, int> TWXMainWindow::Growth() const
{
    // The cached image of the named bitmap, not the window's skin image, which has no file
    // until a state's MainDialog block has run: the elements of a state are then placed
    // alike whatever the order of its blocks.
    const std::string& bitmap = MainDialog->Bitmap;
    if (bitmap.empty())
        return {0, 0};
    const auto [width, height] = SkinImageSize(bitmap);
    return {Width() - width, Height() - height};
}

gboolean TWXMainWindow::on_window_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self)
{
    // Resizes reach FormResize through the surface; only moves are told here.
    Guarded("TWXMainWindow::on_window_configure_event", [&] {
        auto* window = static_cast<TWXMainWindow*>(self);
        const bool moved = event->x != window->m_position.x || event->y != window->m_position.y;
        window->m_position = GdkPoint{event->x, event->y};
        if (moved)
            window->WMMove();
    });
    return FALSE;
}

}
