/*
 * Stands in for a browser by keeping its state in plain members and its commands in the Calls log.
 * Commands only record and update those members; Navigate loads nothing and raises no event. A
 * test plays the browser's part through the Raise methods, which update the matching state first
 * and then call the handler if one is set.
 */
#include "FakeWebBrowser.h"

#include "platform/LocalPage.h"
#include "platform/ProcessFolders.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace fab::test {

FakeWebBrowser::FakeWebBrowser() = default;

FakeWebBrowser::~FakeWebBrowser()
{
    // Destroying the widget also takes it out of a container that still holds it.
    if (m_widget)
        gtk_widget_destroy(m_widget.get());
}

GtkWidget* FakeWebBrowser::Widget()
{
    // Made on first use, so tests without a display never need one.
    if (!m_widget)
        m_widget = GObjectPtr<GtkWidget>::refSink(gtk_drawing_area_new());
    return m_widget.get();
}

void FakeWebBrowser::Navigate(const std::string& url, const TNavigateOptions& options)
{
    LastOptions = options;
    Record("Navigate " + url + (options.TargetFrame.empty() ? "" : " frame=" + options.TargetFrame)
           + (options.Initial ? " initial" : ""));
}

void FakeWebBrowser::SetZoom(int level)
{
    // The stored level is clamped but the log keeps the requested one: SetZoom(9) leaves Zoom at 4
    // and records "SetZoom 9".
    Zoom = std::clamp(level, 0, 4);
    Record("SetZoom " + std::to_string(level));
}

void FakeWebBrowser::FindText(const std::string& text, bool, std::function<void(bool)> done)
{
    Record("FindText " + text);
    // The answer is always "not found", and it arrives before FindText returns, so a caller must
    // be ready for its callback to run inside the call.
    if (done)
        done(false);
}

void FakeWebBrowser::SaveTo(const std::string& fileName, std::function<void(const std::string&)> done)
{
    Record("SaveTo " + fileName);
    // No file is written; the callback gets an empty text at once.
    if (done)
        done("");
}

void FakeWebBrowser::SetUserAgent(const std::string& userAgent)
{
    Agent = userAgent;
    Record("SetUserAgent " + userAgent);
}

void FakeWebBrowser::SetScrollBars(bool on)
{
    Bars = on;
    Record(on ? "SetScrollBars 1" : "SetScrollBars 0");
}

std::unique_ptr<TWebBrowser> FakeWebBrowser::CreateRelated()
{
    Record("CreateRelated");
    auto related = std::make_unique<FakeWebBrowser>();
    // The caller owns the new browser. Only a plain pointer is kept here, so that a test can raise
    // events on it.
    Related.push_back(related.get());
    return related;
}

TBeforeNavigate FakeWebBrowser::RaiseBeforeNavigate(const std::string& url, const std::string& targetFrame, bool initial,
                                                    bool topDocument)
{
    // The handler works on this object, and the caller gets it back afterwards. With no handler it
    // returns as built here.
    TBeforeNavigate args{url, targetFrame, initial, false, topDocument};
    if (OnBeforeNavigate)
        OnBeforeNavigate(args);
    return args;
}

TNewWindow FakeWebBrowser::RaiseNewWindow(const std::string& url)
{
    TNewWindow args;
    args.Url = url;
    if (OnNewWindow)
        OnNewWindow(args);
    return args;
}

void FakeWebBrowser::RaiseTitleChange(const std::string& title)
{
    Title = title;
    if (OnTitleChange)
        OnTitleChange(title);
}

void FakeWebBrowser::RaiseStatusTextChange(const std::string& text)
{
    if (OnStatusTextChange)
        OnStatusTextChange(text);
}

// Any command other than CSC_NAVIGATEBACK sets Forward. The flag changes before the handler runs,
// so a handler asking CanGoBack or CanGoForward sees the new value.
void FakeWebBrowser::RaiseCommandStateChange(int command, bool enable)
{
    (command == CSC_NAVIGATEBACK ? Back : Forward) = enable;
    if (OnCommandStateChange)
        OnCommandStateChange(command, enable);
}

void FakeWebBrowser::RaiseLoad(const std::string& url)
{
    // Set before either event, so handlers that read LocationURL already see the new page.
    Url = url;
    if (OnNavigateComplete)
        OnNavigateComplete(url);
    if (OnDocumentComplete)
        OnDocumentComplete(url);
}

TScriptResult FakeWebBrowser::RaiseExternalCall(TScriptMethod method, const std::string& text, bool fromTopDocument)
{
    // The fake judges its page at the call; the real browser judges it once, at the commit.
    TScriptCall call{method, text, fromTopDocument, Url, this, IsLocalPage(Url, BaseDir)};
    // Without a handler the script call fails with a message instead of being dropped silently.
    if (!OnExternalCall)
        return TScriptResult::Failure("window.external is not available here");
    return OnExternalCall(call);
}

}
