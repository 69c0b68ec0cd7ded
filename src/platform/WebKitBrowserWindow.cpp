// The window a page opens: the features it asked for, read once when the new view may be
// shown, and afterwards only the moves and sizes the page itself asks for.
//
// WebKit notifies its window properties more often than the page asked: it reports the tool
// bar off for a window opened without features, off and then on for "toolbar=no", and the
// frame of the window the view is shown in as a new geometry. None of that reaches the owner.
#include "platform/WebKitBrowser.h"
#include "platform/WebKitBrowserPrivate.h"

#include <webkit2/webkit2.h>

namespace fab {

void WebKitBrowser::OpenFeaturesMessage(WebKitJavascriptResult* message)
{
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    if (!jsc_value_is_array(value))
        return;
    GObjectPtr<JSCValue> address(jsc_value_object_get_property_at_index(value, 0));
    GObjectPtr<JSCValue> features(jsc_value_object_get_property_at_index(value, 1));
    if (!jsc_value_is_string(address.get()) || !jsc_value_is_string(features.get()))
        return;
    GCharPtr addressText(jsc_value_to_string(address.get()));
    GCharPtr featuresText(jsc_value_to_string(features.get()));
    m_openAddress = addressText ? addressText.get() : "";
    m_openFeatures = featuresText ? featuresText.get() : "";
}

// The features of the window.open that asked for this address; a new window that no script
// asked for (a link's target) has none.
TWindowFeatures WebKitBrowser::TakeOpenFeatures(const std::string& url)
{
    const bool asked = !m_openAddress.empty() && m_openAddress == url;
    const std::string text = asked ? m_openFeatures : std::string();
    m_openAddress.clear();
    m_openFeatures.clear();
    return ParseWindowFeatures(text);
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
        const TWindowFeatures features = *m_expectedFeatures;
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
    const int values[4] = {r.x, r.y, r.width, r.height};
    int own[4] = {0, 0, 0, 0};
    const bool hasOwn = OwnFrame(own);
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
