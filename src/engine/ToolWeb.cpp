#include "engine/ToolWeb.h"

#include "engine/Button.h"
#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "engine/Hooks.h"
#include "engine/WindowPart.h"
#include "platform/CallbackGuard.h"
#include "platform/FileResolver.h"
#include "platform/ProcessFolders.h"
#include "platform/WebBrowser.h"
#include "platform/WebKitBrowser.h"
#include "skinwin/PlacedChildren.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace fab {

namespace {

// The largest "Reload" whose interval in milliseconds is still a 32-bit signed value.
constexpr int MaxReloadSeconds = std::numeric_limits<int>::max() / 1000;

// The largest place and size a control takes on the X server.
constexpr int MaxCoordinate = 32767;

// Converting a double outside the int range is undefined behaviour, so both ends are caught before
// the cast, which drops any fraction.
int ClampToInt(double value)
{
    // The comparison is negated so that NaN, for which it is false, also returns here instead of
    // reaching the cast.
    if (!(value >= std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

int ClampToInt(int64_t value)
{
    // The sums passed in combine at most three 32-bit values, far below 2^53, so the double holds
    // them exactly.
    return ClampToInt(static_cast<double>(value));
}

// One axis of the layout: the place and the length.
std::pair<int, int> LayoutAxis(int place, int length, bool nearAnchor, bool farAnchor, int size, int skin,
                               int design)
{
    // Widened before subtracting, so that extreme sizes cannot overflow. With size 1000 and skin
    // 800 the growth is 200: both anchors turn a length of 300 into 500, and the far anchor alone
    // moves a place of 500 to 700.
    const int64_t growth = int64_t{size} - skin;
    if (nearAnchor && farAnchor)
        return {place, ClampToInt(length + growth)};
    if (nearAnchor)
        return {place, length};
    if (farAnchor)
        return {ClampToInt(place + growth), length};
    // A project without a design size has no proportion to keep: the place stays.
    if (design == 0)
        return {place, length};
    // nearbyint follows the thread's current rounding mode, so the mode is set for this one call
    // and then put back for other code. Place 5 in a design of 10 at size 5 gives 2.5, which
    // becomes 2.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double proportional = std::nearbyint(static_cast<double>(place) / design * size);
    std::fesetround(saved);
    return {ClampToInt(proportional), length};
}

}

TBounds ToolWebLayout(const TToolWebLayoutInput& in, const TAnchors& anchors)
{
    const auto [x, width] = LayoutAxis(in.Design.Left, in.Design.Width, anchors.Left, anchors.Right, in.Width,
                                       in.SkinWidth, in.DesignWidth);
    const auto [y, height] = LayoutAxis(in.Design.Top, in.Design.Height, anchors.Top, anchors.Bottom, in.Height,
                                        in.SkinHeight, in.DesignHeight);
    return TBounds{x, y, width, height};
}

int ReloadIntervalMs(int seconds)
{
    // The limit is 2147483 seconds, giving 2147483000 ms; one second more would overflow the
    // multiplication. Negative values within the range pass and give a negative interval, for
    // which SetReload starts no timer.
    if (seconds > MaxReloadSeconds || seconds < -MaxReloadSeconds)
        throw EConvertError("'" + std::to_string(seconds) + "' seconds is not a valid reload interval");
    return seconds * 1000;
}

TXToolWeb::TXToolWeb(TWXFabrikor& owner, std::unique_ptr<TWebBrowser> browser)
    : TXControl(owner)
    , m_browser(std::move(browser))
{
    Hooks = &owner.Own(std::make_unique<TXHooks>(owner));
    TWindowPart* window = owner.WindowPart;
    if (!m_browser && window)
        m_browser = std::make_unique<WebKitBrowser>(&window->Settings());
    Browser = m_browser.get();
    if (!Browser)
        return;
    m_anchoring.GetBounds = [this] { return BrowserBounds(); };
    m_anchoring.SetBounds = [this](const TBounds& b) { SetBrowserBounds(b); };
    m_anchoring.ParentSize = [this] { return ParentSize(); };
    // Visible as every new control is; it appears once it has a parent.
    gtk_widget_show(Browser->Widget());
    WireBrowserEvents();
}

TXToolWeb::~TXToolWeb()
{
    StopReload();
    m_anchoring.Watch(nullptr);
    if (!Browser)
        return;
    Guarded("TXToolWeb::~TXToolWeb", [&] {
        Browser->OnBeforeNavigate = nullptr;
        Browser->OnTitleChange = nullptr;
        Browser->OnStatusTextChange = nullptr;
        Browser->OnCommandStateChange = nullptr;
        Browser->OnNavigateComplete = nullptr;
        Browser->OnNewWindow = nullptr;
        Browser->OnExternalCall = nullptr;
        // The browser owns its widget and frees it itself, so it leaves its parent first.
        if (m_container)
            RemovePlaced(Browser->Widget());
    });
    Browser = nullptr;
    m_browser.reset();
}

void TXToolWeb::WireBrowserEvents()
{
    TWebBrowser& web = *Browser;
    web.OnBeforeNavigate = [this](TBeforeNavigate& event) {
        Guarded("TXToolWeb OnBeforeNavigate", [&] { WebBeforeNavigate2(event); });
    };
    web.OnTitleChange = [this](const std::string& title) {
        Guarded("TXToolWeb OnTitleChange", [&] { WebTitleChange(title); });
    };
    web.OnStatusTextChange = [this](const std::string& text) {
        Guarded("TXToolWeb OnStatusTextChange", [&] { WebStatusChange(text); });
    };
    web.OnCommandStateChange = [this](int command, bool enable) {
        Guarded("TXToolWeb OnCommandStateChange", [&] { WebCommandStateChange(command, enable); });
    };
    web.OnNavigateComplete = [this](const std::string& url) {
        Guarded("TXToolWeb OnNavigateComplete", [&] { WebNavigateComplete2(url); });
    };
    web.OnNewWindow = [this](TNewWindow& event) { Guarded("TXToolWeb OnNewWindow", [&] { WebNewWindow2(event); }); };
    // Page scripts in this view reach the same page-script object as the main web view's.
    if (TWindowPart* window = GetMainForm().WindowPart) {
        web.OnExternalCall = [window](const TScriptCall& call) {
            return Guarded("TXToolWeb OnExternalCall", TScriptResult::Failure("The call failed"), [&] {
                return window->HandleExternalCall(call);
            });
        };
    }
}

void TXToolWeb::ReadBlock(const TLines& lines, size_t& index, int mode)
{
    ReadWebViewBlock(lines, index, mode, *Hooks);
}

// Name and Parent take effect only in ModeLoad, while the other keys listed here apply in a state
// replay too. The four design keys only store their number, so the browser does not move until
// Relayout runs. Keys not listed are ignored.
void TXToolWeb::ApplyKey(const std::string& line, int mode)
{
    if (ApplyNameKey(line, mode))
        return;
    const std::string key = NameOf(line);
    const std::string value = ValueOf(line);
    if (key == "Parent") {
        if (mode == ModeLoad)
            ApplyParent(value);
    } else if (key == "Top") {
        DesignTop = StrToInt(value);
    } else if (key == "Left") {
        DesignLeft = StrToInt(value);
    } else if (key == "Width") {
        DesignWidth = StrToInt(value);
    } else if (key == "Height") {
        DesignHeight = StrToInt(value);
    } else if (key == "Reload") {
        SetReload(StrToInt(value));
    } else if (key == "Startpage") {
        Startpage = value;
    } else if (key == "ZOrder") {
        // The widget is looked up when the callback runs, not now, and is null for an element
        // without a browser.
        GetMainForm().AddZOrder(StrToInt(value), [this] { return Browser ? Browser->Widget() : nullptr; });
    } else if (key == "Forward") {
        Forward = StrToBool(value);
    } else if (key == "Alignment") {
        AlignmentText = value;
        m_anchoring.Anchors = AnchorsFromAlignment(value);
    } else if (key == "Visible") {
        SetVisible(StrToBool(value));
    } else if (key == "ScrollBars") {
        SetScrollBars(StrToBool(value));
    }
}

void TXToolWeb::ApplyParent(const std::string& name)
{
    GtkWidget* control = GetMainForm().FindParentControl(name);
    if (!control || !Browser)
        return;
    // The main window stands for its client, where its controls are placed; anything
    // that cannot hold a control at a position of its own changes nothing.
    TWindowPart* window = GetMainForm().WindowPart;
    GtkWidget* container = nullptr;
    if (window && (control == GetMainForm().WindowWidget || control == window->ClientArea()))
        container = window->ClientArea();
    else if (GTK_IS_FIXED(control))
        container = control;
    if (!container || container == m_container)
        return;
    GtkWidget* widget = Browser->Widget();
    if (m_container)
        RemovePlaced(widget);
    m_container = container;
    PutPlaced(container, widget, m_bounds.Left, m_bounds.Top);
    m_anchoring.Watch(SizedAncestor(container));
}

void TXToolWeb::SetReload(int seconds)
{
    // Worked out first because it may throw: an invalid value then leaves the running timer and
    // the stored interval as they were.
    const int interval = ReloadIntervalMs(seconds);
    m_intervalMs = interval;
    StopReload();
    // Zero or a negative value just leaves reloading off, although the interval is still stored:
    // 30 starts a timer of 30000 ms, while -5 stores -5000 and starts none.
    if (seconds > 0)
        m_timer = g_timeout_add(static_cast<guint>(interval), on_reload_timer, this);
}

void TXToolWeb::StopReload()
{
    // GLib source ids are never 0, so 0 marks "no timer". Resetting it makes a second call
    // harmless and keeps ReloadEnabled in step.
    if (m_timer != 0)
        g_source_remove(m_timer);
    m_timer = 0;
}

void TXToolWeb::SetVisible(bool visible)
{
    // Kept even without a browser, so the field shows the last value asked for.
    Visible = visible;
    if (!Browser)
        return;
    if (visible)
        gtk_widget_show(Browser->Widget());
    else
        gtk_widget_hide(Browser->Widget());
}

void TXToolWeb::SetScrollBars(bool on)
{
    ScrollBars = on;
    if (Browser)
        Browser->SetScrollBars(on);
}

bool TXToolWeb::OnMainWindow() const
{
    TWindowPart* window = GetMainForm().WindowPart;
    return window && m_container && m_container == window->ClientArea();
}

std::optional<std::pair<int, int>> TXToolWeb::ParentSize() const
{
    if (OnMainWindow()) {
        const TWindowPart& window = *GetMainForm().WindowPart;
        return std::pair{window.Width(), window.Height()};
    }
    GtkWidget* parent = m_container ? SizedAncestor(m_container) : nullptr;
    if (!parent || !gtk_widget_get_realized(parent))
        return std::nullopt;
    return std::pair{gtk_widget_get_allocated_width(parent), gtk_widget_get_allocated_height(parent)};
}

TBounds TXToolWeb::BrowserBounds() const
{
    return m_bounds;
}

void TXToolWeb::SetBrowserBounds(const TBounds& bounds)
{
    // The bounds are stored unclamped and only the widget gets clamped values. A Left of 40000 is
    // kept as 40000 while the widget goes to 32767, so later anchoring does not start from a
    // distorted place.
    m_bounds = bounds;
    if (!Browser)
        return;
    // X11 coordinates are 16-bit: larger design values would only make GTK fail.
    GtkWidget* widget = Browser->Widget();
    if (m_container)
        MovePlaced(widget, std::clamp(bounds.Left, -MaxCoordinate, MaxCoordinate),
                   std::clamp(bounds.Top, -MaxCoordinate, MaxCoordinate));
    // The lower limit of 0 also matters because GTK reads a size request of -1 as "use the natural
    // size".
    gtk_widget_set_size_request(widget, std::clamp(bounds.Width, 0, MaxCoordinate),
                                std::clamp(bounds.Height, 0, MaxCoordinate));
}

void TXToolWeb::Relayout()
{
    TBounds bounds{DesignLeft, DesignTop, DesignWidth, DesignHeight};
    if (OnMainWindow()) {
        const TWindowPart& window = *GetMainForm().WindowPart;
        const auto [dx, dy] = window.Growth();
        TToolWebLayoutInput in;
        in.Design = bounds;
        in.Width = window.Width();
        in.Height = window.Height();
        in.SkinWidth = window.Width() - dx;
        in.SkinHeight = window.Height() - dy;
        in.DesignWidth = GetMainForm().MainDialog->Width;
        in.DesignHeight = GetMainForm().MainDialog->Height;
        bounds = ToolWebLayout(in, Anchors());
    }
    SetBrowserBounds(bounds);
    m_anchoring.Placed(ParentSize());
}

std::string TXToolWeb::UrlValue()
{
    return Browser ? Browser->LocationURL() : std::string();
}

std::string TXToolWeb::GetStartPage()
{
    return ExpandVariables(Startpage);
}

void TXToolWeb::FirstNavigate(const std::string& url)
{
    if (!Browser)
        return;
    // Set before navigating, because WebBeforeNavigate2 reads it to keep this page here even when
    // Forward is on.
    FirstNavigation = true;
    TNavigateOptions initial;
    initial.Initial = true;
    Browser->Navigate(url, initial);
}

// Unlike GoBack or Refresh, this throws without a browser; ExecJavaScript, NavigateLocal,
// NavigateToTarget and OpenFile inherit that.
void TXToolWeb::Navigate(const std::string& address)
{
    if (!Browser)
        throw std::logic_error("The secondary web view '" + ElementName + "' has no browser");
    Browser->Navigate(address);
}

void TXToolWeb::WebBeforeNavigate2(TBeforeNavigate& event)
{
    TWXFabrikor& main = GetMainForm();
    TWindowPart* window = main.WindowPart;
    // The navigation the show handler starts carries the mark of the start-up flag.
    const bool initial = event.Initial || (window && window->InInitialNavigation());
    if (!initial)
        event.Cancel = Hooks->RunUrlHooks(event.Url, event.Cancel);
    // A frame's own page stays in its frame: it is neither forwarded nor the first navigation.
    if (!event.TargetFrame.empty() || event.Cancel || !event.TopDocument)
        return;
    if (Forward && !FirstNavigation && main.MainWeb && main.MainWeb->Browser) {
        main.MainWeb->Browser->Navigate(event.Url);
        event.Cancel = true;
    }
    FirstNavigation = false;
    // The bars show where the page goes from now on; its commit corrects a redirect.
    if (!event.Cancel)
        ShowInAddressBars(event.Url);
}

void TXToolWeb::ShowInAddressBars(const std::string& url)
{
    for (const auto& [name, element] : GetMainForm().Elements.Entries()) {
        auto* edit = dynamic_cast<TXEdit*>(element);
        // Browser is tested as well, so that a field bound to no browser does not match an element
        // that has none.
        if (edit && Browser && edit->BoundBrowser() == Browser)
            edit->ShowAddress(url);
    }
}

void TXToolWeb::ShowInLabels(const std::string& style, const std::string& text)
{
    for (const auto& [name, element] : GetMainForm().Elements.Entries()) {
        auto* label = dynamic_cast<TXLabel*>(element);
        if (label && label->Style == style)
            label->SetCaption(text);
    }
}

void TXToolWeb::WebTitleChange(const std::string& title)
{
    if (title == LastTitle)
        return;
    // Stored before the hooks run, so the same title arriving again meanwhile is dropped.
    LastTitle = title;
    Hooks->RunTitleHooks(title);
    ShowInLabels("Page Title", title);
}

void TXToolWeb::WebStatusChange(const std::string& text)
{
    if (text == LastStatusText)
        return;
    LastStatusText = text;
    // Unlike the title, the status text reaches the labels only when RunStatusHooks returns false.
    if (!Hooks->RunStatusHooks(text))
        ShowInLabels("Status", text);
}

void TXToolWeb::WebCommandStateChange(int command, bool enable)
{
    // Only buttons whose action names this view exactly follow it.
    if (command == CSC_NAVIGATEFORWARD)
        EnableCommandButtons(GetMainForm(), ElementName, "Forward", enable);
    else if (command == CSC_NAVIGATEBACK)
        EnableCommandButtons(GetMainForm(), ElementName, "Back", enable);
}

void TXToolWeb::WebNavigateComplete2(const std::string& url)
{
    // Raised for the view's top document only, with the address it really shows: the bars
    // take a redirect's target, or a page's own change of address, here.
    ShowInAddressBars(url);
}

void TXToolWeb::WebNewWindow2(TNewWindow& event)
{
    // A secondary web view never opens a window.
    event.Cancel = true;
}

void TXToolWeb::ReloadTimer()
{
    if (Browser)
        Browser->Refresh();
}

gboolean TXToolWeb::on_reload_timer(gpointer self)
{
    Guarded("TXToolWeb::on_reload_timer", [&] { static_cast<TXToolWeb*>(self)->ReloadTimer(); });
    return G_SOURCE_CONTINUE;
}

void TXToolWeb::GoBack()
{
    if (Browser)
        Browser->GoBack();
}

void TXToolWeb::Stop()
{
    if (Browser)
        Browser->Stop();
}

void TXToolWeb::ExecJavaScript(const std::string& p)
{
    Navigate("javascript:" + p);
}

void TXToolWeb::GoForward()
{
    if (Browser)
        Browser->GoForward();
}

void TXToolWeb::GoHome()
{
    if (Browser)
        Browser->GoHome();
}

std::string TXToolWeb::HomeAddress() const
{
    return Browser ? Browser->HomeAddress() : std::string();
}

void TXToolWeb::NavigateLocal(const std::string& p)
{
    // Joined as they stand, then found as a project designed on a case-insensitive file
    // system means the name.
    Navigate(ResolveFile(BaseDir + p));
}

void TXToolWeb::NavigateToTarget(const std::string& p)
{
    Navigate(p);
}

void TXToolWeb::OpenFile()
{
    TWindowPart* window = GetMainForm().WindowPart;
    if (!window)
        return;
    if (auto file = window->RunOpenDialog())
        Navigate(*file);
}

void TXToolWeb::Print()
{
    if (Browser)
        Browser->Print(false);
}

void TXToolWeb::Refresh()
{
    if (Browser)
        Browser->Refresh();
}

void TXToolWeb::SaveAs()
{
    if (Browser)
        Browser->SaveAs();
}

}
