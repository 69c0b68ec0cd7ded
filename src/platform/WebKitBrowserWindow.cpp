// The window a page opens: the features it asked for, read once when the new view may be
// shown, and afterwards only the moves and sizes the page itself asks for.
//
// WebKit notifies its window properties more often than the page asked: it reports the tool
// bar off for a window opened without features, off and then on for "toolbar=no", and the
// frame of the window the view is shown in as a new geometry. None of that reaches the owner.
#include "platform/WebKitBrowser.h"
#include "platform/WebKitBrowserPrivate.h"
#include "platform/Monitor.h"

#include <webkit2/webkit2.h>

#include <utility>

namespace fab {

namespace {

// A page places and sizes its windows only inside the monitor's work area: never over the
// whole screen, never off it.
void KeepOnWorkArea(GtkWidget* widget, TWindowFeatures& features)
{
    if (const auto area = PrimaryMonitorArea(widget, true))
        KeepInside(features, TArea{area->x, area->y, area->width, area->height});
}

}

// The features of the window.open that is asking for a window now; a new window that no
// script asked for (a link's target), or that another frame's call asked for, has none.
TWindowFeatures WebKitBrowser::TakeOpenFeatures()
{
    return ParseWindowFeatures(std::exchange(m_openFeatures, std::string()));
}

void WebKitBrowser::ExpectWindowFeatures(const TWindowFeatures& features)
{
    m_expectedFeatures = features;
    m_windowShown = false;
}

void WebKitBrowser::ReadyToShow()
{
    if (m_readyToShow)
        m_readyToShow();
    if (m_windowShown)
        return;
    m_windowShown = true;
    // Later geometries are compared with what the page already has.
    GdkRectangle r{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(m_view.get()), &r);
    const int now[4] = {r.x, r.y, r.width, r.height};
    std::copy(now, now + 4, m_geometry);
    if (m_expectedFeatures) {
        TWindowFeatures features = *m_expectedFeatures;
        KeepOnWorkArea(GTK_WIDGET(m_view.get()), features);
        m_expectedFeatures.reset();
        RaiseOpenFeatures(features);
    }
}

// The tool bar first: the state it applies may place the web panel anew, and the page's size
// is then taken for the panel of that state.
void WebKitBrowser::RaiseOpenFeatures(const TWindowFeatures& features)
{
    if (!features.Given)
        return;
    if (OnToolBar)
        OnToolBar(features.ToolBar);
    if (features.FullScreen && OnFullScreen)
        OnFullScreen(true);
    if (features.Left && OnWindowSetLeft)
        OnWindowSetLeft(*features.Left);
    if (features.Top && OnWindowSetTop)
        OnWindowSetTop(*features.Top);
    if (features.Width && *features.Width > 0 && OnWindowSetWidth)
        OnWindowSetWidth(*features.Width);
    if (features.Height && *features.Height > 0 && OnWindowSetHeight)
        OnWindowSetHeight(*features.Height);
}

// The frame of the window the view stands in, which WebKit fills into every geometry it
// reports for the parts the page did not ask for.
bool WebKitBrowser::OwnFrame(int frame[4]) const
{
    GtkWindow* window = ParentWindow();
    if (!window)
        return false;
    gtk_window_get_position(window, &frame[0], &frame[1]);
    gtk_window_get_size(window, &frame[2], &frame[3]);
    return true;
}

// Only the geometry changes after the window is shown: the page's moveTo and resizeTo, each
// part that differs from where the window already is. The tool bar and full screen come from
// the features alone.
void WebKitBrowser::WindowPropertyChanged(const char* property)
{
    const std::string name = property ? property : "";
    if (name != "geometry" || !m_windowShown)
        return;
    GdkRectangle r{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(m_view.get()), &r);
    int own[4] = {0, 0, 0, 0};
    const bool hasOwn = OwnFrame(own);
    TWindowFeatures asked;
    asked.Left = r.x;
    asked.Top = r.y;
    asked.Width = r.width > 0 ? r.width : own[2];
    asked.Height = r.height > 0 ? r.height : own[3];
    KeepOnWorkArea(GTK_WIDGET(m_view.get()), asked);
    const int values[4] = {*asked.Left, *asked.Top, r.width > 0 ? *asked.Width : 0, r.height > 0 ? *asked.Height : 0};
    const std::function<void(int)>* events[4] = {&OnWindowSetLeft, &OnWindowSetTop, &OnWindowSetWidth, &OnWindowSetHeight};
    for (int i = 0; i < 4; ++i) {
        const bool changed = values[i] != m_geometry[i] && (!hasOwn || values[i] != own[i]);
        m_geometry[i] = values[i];
        // A size of 0 means the page left it open.
        if (changed && (i < 2 || values[i] > 0) && *events[i])
            (*events[i])(values[i]);
    }
}

}
