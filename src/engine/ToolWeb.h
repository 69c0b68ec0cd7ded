#pragma once
// The secondary web view element: a browser of its own on the main window or on a panel,
// with its own hooks, a start page, an optional reload timer and an optional forwarding of
// its navigations to the main web view.
#include "engine/Anchors.h"
#include "engine/Wyv.h"
#include "platform/WebBrowser.h"

#include <glib.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace fab {

class TXHooks;

// What the layout of a secondary web view on the main window reads.
struct TToolWebLayoutInput {
    TBounds Design;
    // The main window's size, its skin image's size and the main dialog's design size.
    int Width = 0;
    int Height = 0;
    int SkinWidth = 0;
    int SkinHeight = 0;
    int DesignWidth = 0;
    int DesignHeight = 0;
};

// Per axis: both anchors stretch by the growth, only the far one shifts by it, only the
// near one keeps the design place, neither keeps the place's proportion of the design size
// (rounded half to even); a design size of 0 keeps the design place.
TBounds ToolWebLayout(const TToolWebLayoutInput& in, const TAnchors& anchors);

// The reload interval in milliseconds for "Reload" seconds; throws when the product leaves
// the 32-bit signed range.
int ReloadIntervalMs(int seconds);

class TXToolWeb : public TXControl {
public:
    // Without a browser given, the element makes a WebKit view when it belongs to a real
    // main window, and none otherwise.
    explicit TXToolWeb(TWXFabrikor& owner, std::unique_ptr<TWebBrowser> browser = nullptr);
    ~TXToolWeb() override;

    void ReadBlock(const TLines& lines, size_t& index, int mode) override;
    void ApplyKey(const std::string& line, int mode) override;
    std::string UrlValue() override;
    // A label or another secondary view that names this one as its parent sits on its browser.
    GtkWidget* ParentControl() override { return Browser ? Browser->Widget() : nullptr; }
    // Places the browser: by the layout on the main window, at its design bounds elsewhere.
    void Relayout() override;

    virtual void GoBack();
    virtual void Stop();
    virtual void ExecJavaScript(const std::string& p);
    virtual void GoForward();
    virtual void GoHome();
    // Where "Homepage" would go now; empty without a browser.
    virtual std::string HomeAddress() const;
    virtual void NavigateLocal(const std::string& p);
    virtual void NavigateToTarget(const std::string& p);
    virtual void OpenFile();
    virtual void Print();
    virtual void Refresh();
    virtual void SaveAs();

    // The start page with its variables expanded.
    virtual std::string GetStartPage();
    // The first navigation at show time: marked, so that it runs no hooks and is never
    // forwarded.
    virtual void FirstNavigate(const std::string& url);

    // The browser's events, bound at creation, and the reload timer's tick.
    void WebBeforeNavigate2(TBeforeNavigate& event);
    void WebTitleChange(const std::string& title);
    void WebStatusChange(const std::string& text);
    void WebCommandStateChange(int command, bool enable);
    void WebNavigateComplete2(const std::string& url);
    void WebNewWindow2(TNewWindow& event);
    void ReloadTimer();

    const TAnchors& Anchors() const { return m_anchoring.Anchors; }
    // The container the browser stands in; null without a parent.
    GtkWidget* ParentContainer() const { return m_container; }
    bool ReloadEnabled() const { return m_timer != 0; }
    int ReloadInterval() const { return m_intervalMs; }

    std::string Startpage;
    bool Forward = false;
    bool FirstNavigation = false;
    int DesignTop = 0;
    int DesignLeft = 0;
    int DesignHeight = 0;
    int DesignWidth = 0;
    std::string AlignmentText;
    bool ScrollBars = true;
    bool Visible = true;
    // The element's hook list; owned by the main window.
    TXHooks* Hooks = nullptr;
    std::string LastStatusText;
    std::string LastTitle;
    // The element's browser (owned by it); null when there is none.
    TWebBrowser* Browser = nullptr;

private:
    void WireBrowserEvents();
    void ApplyParent(const std::string& name);
    void SetReload(int seconds);
    void SetVisible(bool visible);
    void SetScrollBars(bool on);
    void SetBrowserBounds(const TBounds& bounds);
    TBounds BrowserBounds() const;
    bool OnMainWindow() const;
    std::optional<std::pair<int, int>> ParentSize() const;
    void Navigate(const std::string& address);
    void ShowInAddressBars(const std::string& url);
    void ShowInLabels(const std::string& style, const std::string& text);
    void StopReload();

    static gboolean on_reload_timer(gpointer self);

    std::unique_ptr<TWebBrowser> m_browser;
    GtkWidget* m_container = nullptr;
    TBounds m_bounds;
    TAnchoring m_anchoring;
    guint m_timer = 0;
    int m_intervalMs = 0;
};

}
