#include "platform/WebKitBrowser.h"

#include "platform/FileResolver.h"
#include "platform/PlainText.h"
#include "platform/SettingsStore.h"
#include "platform/WebKitBrowserPrivate.h"
#include "platform/WebKitDownloads.h"
#include "platform/WindowFeatures.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

namespace fab {

namespace {

constexpr const char* kBrowserKey = "fab-browser";
constexpr const char* kStatusHandler = "wyvStatus";

struct UserScriptDeleter {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptDeleter>;

struct UserStyleSheetDeleter {
    void operator()(WebKitUserStyleSheet* sheet) const { webkit_user_style_sheet_unref(sheet); }
};
using UserStyleSheetPtr = std::unique_ptr<WebKitUserStyleSheet, UserStyleSheetDeleter>;

// Whether the view runs the address as a script in the current page. This is narrower on
// purpose than the command language's IsScriptAddress, which decides what a page may not
// ask for and so also refuses "vbscript:" and schemes broken by tabs or led by controls:
// refusing too much is safe there, while here every other address goes through
// AddressFor, which makes such a text an http address or a failed load, never a script.
bool StartsWithJavaScript(const std::string& address)
{
    size_t start = address.find_first_not_of(LineBlanks);
    return start != std::string::npos && g_ascii_strncasecmp(address.c_str() + start, "javascript:", 11) == 0;
}

// A scheme is a letter followed by letters, digits, '+', '-' or '.' up to a colon. "mailto:x" has
// one; "example.com/a:b" has none, because the scan stops at the slash before it meets the colon.
bool HasScheme(const std::string& text)
{
    if (text.empty() || !g_ascii_isalpha(text[0]))
        return false;
    for (char c : text) {
        if (c == ':')
            return true;
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

std::string FileAddress(const std::string& path)
{
    // The conversion needs an absolute path and fails on a relative one, which then gives
    // "about:blank". It escapes '#' and '?', so in the result they belong to the file name and
    // start no fragment or query.
    GError* error = nullptr;
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &error));
    g_clear_error(&error);
    return uri ? std::string(uri.get()) : "about:blank";
}

}

// The trampolines of every signal the browser listens to.
struct WebKitBrowserSignals {
    static WebKitBrowser* Self(gpointer data) { return static_cast<WebKitBrowser*>(data); }

    static gboolean on_web_view_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                              WebKitPolicyDecisionType type, gpointer self)
    {
        return Guarded("on_web_view_decide_policy", FALSE, [&] {
            return Self(self)->DecidePolicy(decision, type) ? TRUE : FALSE;
        });
    }
    static GtkWidget* on_web_view_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self)
    {
        return Guarded("on_web_view_create", static_cast<GtkWidget*>(nullptr), [&] {
            return Self(self)->CreateNewWindow(action);
        });
    }
    static void on_web_view_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self)
    {
        Guarded("on_web_view_load_changed", [&] { Self(self)->LoadChanged(event); });
    }
    static gboolean on_web_view_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                                            gpointer self)
    {
        return Guarded("on_web_view_load_failed", TRUE, [&] {
            return Self(self)->LoadFailed(event, uri, error) ? TRUE : FALSE;
        });
    }
    static void on_web_view_notify_title(GObject*, GParamSpec*, gpointer self)
    {
        Guarded("on_web_view_notify_title", [&] { Self(self)->TitleChanged(); });
    }
    static void on_web_view_mouse_target_changed(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self)
    {
        Guarded("on_web_view_mouse_target_changed", [&] { Self(self)->MouseTargetChanged(hit); });
    }
    static void on_web_view_close(WebKitWebView*, gpointer self)
    {
        Guarded("on_web_view_close", [&] { Self(self)->Close(); });
    }
    static void on_web_view_ready_to_show(WebKitWebView*, gpointer self)
    {
        Guarded("on_web_view_ready_to_show", [&] { Self(self)->ReadyToShow(); });
    }
    static void on_back_forward_list_changed(WebKitBackForwardList*, gpointer, gpointer, gpointer self)
    {
        Guarded("on_back_forward_list_changed", [&] { Self(self)->UpdateCommandState(); });
    }
    static void on_window_properties_notify(GObject*, GParamSpec* pspec, gpointer self)
    {
        Guarded("on_window_properties_notify", [&] {
            Self(self)->WindowPropertyChanged(g_param_spec_get_name(pspec));
        });
    }
    static void on_content_manager_status_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self)
    {
        Guarded("on_content_manager_status_message", [&] { Self(self)->StatusMessage(message); });
    }
    static void on_find_controller_found_text(WebKitFindController*, guint, gpointer self)
    {
        Guarded("on_find_controller_found_text", [&] { Self(self)->FindFinished(true); });
    }
    static void on_find_controller_failed_to_find_text(WebKitFindController*, gpointer self)
    {
        Guarded("on_find_controller_failed_to_find_text", [&] { Self(self)->FindFinished(false); });
    }
    // Downloads are the web context's; each goes to the browser of the view it came from.
    static void on_web_context_download_started(WebKitWebContext*, WebKitDownload* download, gpointer)
    {
        Guarded("on_web_context_download_started", [&] {
            WebKitWebView* view = webkit_download_get_web_view(download);
            WebKitBrowser* browser = view ? WebKitBrowser::FromView(view) : nullptr;
            if (browser)
                browser->StartDownload(download);
            else
                webkit_download_cancel(download);
        });
    }
    static gboolean on_idle_close(gpointer self)
    {
        Self(self)->m_closeSource = 0;
        Guarded("on_idle_close", [&] { Self(self)->Close(); });
        return G_SOURCE_REMOVE;
    }
    static gboolean on_idle_prune_popups(gpointer self)
    {
        Guarded("on_idle_prune_popups", [&] { Self(self)->PrunePopups(); });
        return G_SOURCE_REMOVE;
    }
};

WebKitBrowser::WebKitBrowser(TSettingsStore* settings)
    : m_settings(settings)
{
    Build(nullptr);
}

WebKitBrowser::WebKitBrowser(TSettingsStore* settings, Related related)
    : m_settings(settings)
{
    Build(related.view);
}

WebKitBrowser* WebKitBrowser::FromView(WebKitWebView* view)
{
    // Gives null for a view that Build did not make, or whose browser has been destroyed, since
    // the data is then missing or cleared.
    return static_cast<WebKitBrowser*>(g_object_get_data(G_OBJECT(view), kBrowserKey));
}

// Without a handler WebKit saves every download into the download folder unasked.
void WebKitBrowser::EnsureDownloadHandler()
{
    // The default context is shared by the browsers, so it is connected once per process. A
    // connection for each browser would start the same download several times.
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    g_signal_connect(webkit_web_context_get_default(), "download-started",
                     G_CALLBACK(WebKitBrowserSignals::on_web_context_download_started), nullptr);
}

void WebKitBrowser::StartDownload(WebKitDownload* download)
{
    // The callback holds a bare this, which is sound because m_downloads owns the download and the
    // destructor clears that list while the browser still exists.
    m_downloads.push_back(std::make_unique<TDownload>(download, ParentWindow(), [this] { SchedulePrune(); }));
}

void WebKitBrowser::Build(WebKitWebView* related)
{
    // The channel is ready before the view's web process can start and ask for it.
    JoinPageChannel();
    EnsureDownloadHandler();
    m_alive = std::make_shared<WebKitBrowser*>(this);
    m_content = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    m_webSettings = GObjectPtr<WebKitSettings>(webkit_settings_new());
    webkit_settings_set_zoom_text_only(m_webSettings.get(), TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(m_webSettings.get(), TRUE);
    // A document restored from the page cache would come back without a commit of its own,
    // while the view's verdict is the page's that it left for; each page is loaded afresh.
    webkit_settings_set_enable_page_cache(m_webSettings.get(), FALSE);
    // Each view has its own content manager and settings: the user agent and the scroll bars
    // belong to one view, also for a view that a page opened.
    GtkWidget* widget = related
        ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", m_content.get(),
                                  "settings", m_webSettings.get(), nullptr))
        : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_context_get_default(),
                                  "user-content-manager", m_content.get(), "settings", m_webSettings.get(), nullptr));
    m_view = GObjectPtr<WebKitWebView>::refSink(WEBKIT_WEB_VIEW(widget));
    g_object_set_data(G_OBJECT(m_view.get()), kBrowserKey, this);
    webkit_user_content_manager_register_script_message_handler(m_content.get(), kStatusHandler);
    InstallUserContent();
    ConnectSignals();
    SetZoom(m_zoom);
}

WebKitBrowser::~WebKitBrowser()
{
    LeavePageChannel();
    m_alive.reset();
    if (m_closeSource)
        g_source_remove(m_closeSource);
    if (m_pruneSource)
        g_source_remove(m_pruneSource);
    m_popups.clear();
    m_downloads.clear();
    GObject* view = G_OBJECT(m_view.get());
    g_object_set_data(view, kBrowserKey, nullptr);
    g_signal_handlers_disconnect_by_data(view, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(m_view.get()), this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_window_properties(m_view.get()), this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(m_view.get()), this);
    g_signal_handlers_disconnect_by_data(m_content.get(), this);
    webkit_user_content_manager_unregister_script_message_handler(m_content.get(), kStatusHandler);
    gtk_widget_destroy(GTK_WIDGET(m_view.get()));
}

void WebKitBrowser::ConnectSignals()
{
    using S = WebKitBrowserSignals;
    GObject* view = G_OBJECT(m_view.get());
    g_signal_connect(view, "decide-policy", G_CALLBACK(S::on_web_view_decide_policy), this);
    g_signal_connect(view, "create", G_CALLBACK(S::on_web_view_create), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(S::on_web_view_load_changed), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(S::on_web_view_load_failed), this);
    g_signal_connect(view, "notify::title", G_CALLBACK(S::on_web_view_notify_title), this);
    g_signal_connect(view, "mouse-target-changed", G_CALLBACK(S::on_web_view_mouse_target_changed), this);
    g_signal_connect(view, "close", G_CALLBACK(S::on_web_view_close), this);
    g_signal_connect(view, "ready-to-show", G_CALLBACK(S::on_web_view_ready_to_show), this);
    g_signal_connect(webkit_web_view_get_back_forward_list(m_view.get()), "changed",
                     G_CALLBACK(S::on_back_forward_list_changed), this);
    GObject* properties = G_OBJECT(webkit_web_view_get_window_properties(m_view.get()));
    for (const char* name : {"notify::toolbar-visible", "notify::fullscreen", "notify::geometry"})
        g_signal_connect(properties, name, G_CALLBACK(S::on_window_properties_notify), this);
    g_signal_connect(m_content.get(), "script-message-received::wyvStatus",
                     G_CALLBACK(S::on_content_manager_status_message), this);
    WebKitFindController* find = webkit_web_view_get_find_controller(m_view.get());
    g_signal_connect(find, "found-text", G_CALLBACK(S::on_find_controller_found_text), this);
    g_signal_connect(find, "failed-to-find-text", G_CALLBACK(S::on_find_controller_failed_to_find_text), this);
}

void WebKitBrowser::InstallUserContent()
{
    WebKitUserContentManager* content = m_content.get();
    webkit_user_content_manager_remove_all_scripts(content);
    webkit_user_content_manager_remove_all_style_sheets(content);
    auto addScript = [content](const std::string& source, WebKitUserContentInjectedFrames frames) {
        const UserScriptPtr script(webkit_user_script_new(source.c_str(), frames,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
        webkit_user_content_manager_add_script(content, script.get());
    };
    addScript(StatusScript(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    if (!m_scrollBars) {
        const UserStyleSheetPtr sheet(webkit_user_style_sheet_new(
            "html { scrollbar-width: none !important; }"
            " html::-webkit-scrollbar, body::-webkit-scrollbar { display: none !important; width: 0 !important; height: 0 !important; }",
            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr));
        webkit_user_content_manager_add_style_sheet(content, sheet.get());
    }
}

GtkWidget* WebKitBrowser::Widget()
{
    return GTK_WIDGET(m_view.get());
}

std::string WebKitBrowser::AddressFor(const std::string& text)
{
    // Empty or blank text means an empty page and not an error. It also makes the look at text[0]
    // below valid.
    if (Trimmed(text).empty())
        return "about:blank";
    if (text[0] == '/' || text[0] == '\\') {
        std::string path = ToSlashes(text);
        // The whole text is tried as a file name first, so a file with '#' in its name wins over a
        // fragment. For "/a/b.htm#top" with no such file, cut is 8: "/a/b.htm" is tested, and
        // "#top" is appended after the conversion, which would have escaped it.
        if (FileExistsResolved(path))
            return FileAddress(ResolveFile(path));
        // A local page with a fragment or a query keeps them as they are.
        size_t cut = path.find_first_of("#?");
        if (cut != std::string::npos && FileExistsResolved(path.substr(0, cut)))
            return FileAddress(ResolveFile(path.substr(0, cut))) + path.substr(cut);
        // A path that names no file still becomes a file address, so the failure shows up as a
        // failed load of that address.
        return FileAddress(ResolveFile(path));
    }
    if (HasScheme(text))
        return text;
    return "http://" + text;
}

void WebKitBrowser::Navigate(const std::string& url, const TNavigateOptions& options)
{
    // Script addresses are taken out before AddressFor and before the frame test, so they run in
    // the current page even when a target frame is given.
    if (StartsWithJavaScript(url)) {
        RunJavaScriptAddress(url, options.Initial);
        return;
    }
    std::string address = AddressFor(url);
    // A load into a frame leaves the m_pending marks alone; NavigateFrame keeps its own list,
    // because the decision it leads to is not the top document's.
    if (!options.TargetFrame.empty()) {
        NavigateFrame(address, options.TargetFrame);
        return;
    }
    webkit_web_view_load_uri(m_view.get(), address.c_str());
    // WebKit decides the navigation after this call returns; the mark waits for that
    // decision, matched by the address WebKit itself now reports for the view.
    const gchar* pending = webkit_web_view_get_uri(m_view.get());
    // WebKit may spell the address differently, for example with a slash after a bare host name.
    // The decision is compared as plain text, so the mark must hold WebKit's spelling. A second
    // call before the decision replaces the marks of the first.
    m_pendingUri = pending ? pending : address;
    m_pendingInitial = options.Initial;
    m_pendingOwn = true;
}

// WebKit runs a "javascript:" address in the current page without a navigation decision,
// so its before-navigate event is raised here.
void WebKitBrowser::RunJavaScriptAddress(const std::string& address, bool initial)
{
    // TopDocument stays false, since the page is not replaced. Of what the handler may change,
    // Cancel alone is looked at; the address that runs is the one passed in.
    TBeforeNavigate args{address, {}, initial, false};
    if (OnBeforeNavigate)
        OnBeforeNavigate(args);
    if (!args.Cancel)
        webkit_web_view_load_uri(m_view.get(), address.c_str());
}

// A named frame is navigated the way a page would do it; a name that no frame has opens
// a new window, as the target of a link does.
void WebKitBrowser::NavigateFrame(const std::string& address, const std::string& frame)
{
    // Remembered before the script runs, so that DecideNavigation can match the address and fill
    // in the frame's name. An entry whose decision never comes would stay, so the oldest is
    // dropped when a seventeenth is added.
    m_pendingFrames.emplace_back(address, frame);
    if (m_pendingFrames.size() > 16)
        m_pendingFrames.erase(m_pendingFrames.begin());
    RunScript("window.open(" + JsonQuote(address) + ", " + JsonQuote(frame) + ");");
}

void WebKitBrowser::RunScript(const std::string& script)
{
    // The length is given in bytes. Without a callback the script runs asynchronously, and its
    // result and errors are dropped.
    webkit_web_view_evaluate_javascript(m_view.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void WebKitBrowser::GoBack()
{
    webkit_web_view_go_back(m_view.get());
}

void WebKitBrowser::GoForward()
{
    webkit_web_view_go_forward(m_view.get());
}

std::string WebKitBrowser::HomeAddress() const
{
    // A missing store, a missing entry and a blank entry all give "about:blank", so GoHome has an
    // address to load in each case.
    std::string page = m_settings ? Trimmed(m_settings->Browser().ReadOr("Start Page", "")) : std::string();
    return page.empty() ? "about:blank" : page;
}

std::string WebKitBrowser::SearchAddress() const
{
    std::string page = m_settings ? Trimmed(m_settings->Browser().ReadOr("Search Page", "")) : std::string();
    return page.empty() ? "about:blank" : page;
}

void WebKitBrowser::GoHome()
{
    Navigate(HomeAddress());
}

void WebKitBrowser::GoSearch()
{
    Navigate(SearchAddress());
}

void WebKitBrowser::Stop()
{
    webkit_web_view_stop_loading(m_view.get());
}

void WebKitBrowser::Refresh()
{
    webkit_web_view_reload(m_view.get());
}

bool WebKitBrowser::CanGoBack() const
{
    return webkit_web_view_can_go_back(m_view.get());
}

bool WebKitBrowser::CanGoForward() const
{
    return webkit_web_view_can_go_forward(m_view.get());
}

std::string WebKitBrowser::LocationURL() const
{
    // This is the last committed address. While a new page is still loading, the old one is
    // returned.
    return m_committed;
}

std::string WebKitBrowser::LocationName() const
{
    const gchar* title = webkit_web_view_get_title(m_view.get());
    // A page without a title, or with an empty one, is named by its address.
    return title && *title ? std::string(title) : m_committed;
}

bool WebKitBrowser::Busy() const
{
    return webkit_web_view_is_loading(m_view.get());
}

void WebKitBrowser::SetUserAgent(const std::string& userAgent)
{
    // Null puts WebKit's own user agent back, so after an empty text UserAgent returns that
    // default and not an empty string.
    webkit_settings_set_user_agent(m_webSettings.get(), userAgent.empty() ? nullptr : userAgent.c_str());
}

std::string WebKitBrowser::UserAgent() const
{
    const gchar* agent = webkit_settings_get_user_agent(m_webSettings.get());
    return agent ? agent : "";
}

void WebKitBrowser::SetScrollBars(bool on)
{
    if (m_scrollBars == on)
        return;
    m_scrollBars = on;
    InstallUserContent();
}

std::unique_ptr<TWebBrowser> WebKitBrowser::CreateRelated()
{
    // The new view shares the web process but gets its own settings and content manager. Zoom,
    // user agent and scroll bars start at their defaults and are not copied from this browser.
    return std::make_unique<WebKitBrowser>(m_settings, Related{m_view.get()});
}

bool WebKitBrowser::DecidePolicy(WebKitPolicyDecision* decision, int type)
{
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        return DecideNavigation(decision);
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        // The new window itself is answered in the create signal, which follows.
        webkit_policy_decision_use(decision);
        return true;
    default:
        // Response decisions are left to WebKit, which then applies its default.
        return false;
    }
}

// WebKit does not say which frame a navigation decision is for. The loads this browser was
// told to make, and steps through its history, are the top document's. Of the loads a page
// asks for, those that follow the user's click or key (links, forms, scripts run by them) are
// taken as the top document's; the page of a frame, which its parent asks for without the
// user, is not.
bool WebKitBrowser::IsTopDocumentNavigation(WebKitNavigationAction* action, const std::string& url)
{
    // The mark is used up by the first match, so a frame that later loads the same address is not
    // taken for the owner's load. m_pendingUri is kept, because DecideNavigation compares it again
    // for Initial.
    if (m_pendingOwn && url == m_pendingUri) {
        m_pendingOwn = false;
        return true;
    }
    if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD)
        return true;
    return webkit_navigation_action_is_user_gesture(action);
}

bool WebKitBrowser::DecideNavigation(WebKitPolicyDecision* decision)
{
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // A reload and a server redirect are the same navigation going on; they raise no event.
    if (webkit_navigation_action_is_redirect(action)
        || webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_RELOAD) {
        webkit_policy_decision_use(decision);
        return true;
    }
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const gchar* frame = webkit_navigation_action_get_frame_name(action);
    TBeforeNavigate args{uri ? uri : "", frame ? frame : "", false, false};
    auto frameNavigation = std::find_if(m_pendingFrames.begin(), m_pendingFrames.end(),
                                        [&args](const auto& pending) { return pending.first == args.Url; });
    if (frameNavigation != m_pendingFrames.end()) {
        if (args.TargetFrame.empty())
            args.TargetFrame = frameNavigation->second;
        m_pendingFrames.erase(frameNavigation);
    } else {
        args.TopDocument = IsTopDocumentNavigation(action, args.Url);
        if (m_pendingInitial && args.Url == m_pendingUri) {
            args.Initial = true;
            m_pendingInitial = false;
        }
    }
    Guarded("WebKitBrowser::DecideNavigation", [&] {
        if (OnBeforeNavigate)
            OnBeforeNavigate(args);
    });
    if (args.Cancel)
        webkit_policy_decision_ignore(decision);
    else
        webkit_policy_decision_use(decision);
    return true;
}

void WebKitBrowser::LoadChanged(int event)
{
    switch (event) {
    case WEBKIT_LOAD_STARTED: {
        // The main frame's navigation has been decided; a mark not consumed by then is stale.
        m_pendingInitial = false;
        m_pendingOwn = false;
        const gchar* uri = webkit_web_view_get_uri(m_view.get());
        m_started = uri ? uri : "";
        m_refused.clear();
        break;
    }
    case WEBKIT_LOAD_COMMITTED: {
        const gchar* uri = webkit_web_view_get_uri(m_view.get());
        m_committed = uri ? uri : "";
        CommitDocument(m_committed);
        // An address on a port the engine never uses raises no failure: a blank page takes
        // its place. The blank page is nobody's address; our error page follows it.
        if (m_committed == "about:blank" && !m_started.empty() && m_started.rfind("about:", 0) != 0) {
            m_refused = m_started;
            break;
        }
        ReportCommandState();
        if (OnNavigateComplete)
            OnNavigateComplete(m_committed);
        break;
    }
    case WEBKIT_LOAD_FINISHED:
        if (!m_refused.empty()) {
            const std::string refused = std::exchange(m_refused, {});
            ShowErrorPage(refused, "The browser refused to open this address.");
            break;
        }
        UpdateCommandState();
        if (OnDocumentComplete)
            OnDocumentComplete(m_committed);
        break;
    default:
        break;
    }
}

// Both states at every committed navigation, changed or not: the owner may have enabled a
// button in between (a state does), and this is where the button learns the truth again.
void WebKitBrowser::ReportCommandState()
{
    // -1 equals neither 0 nor 1, so the comparison in UpdateCommandState finds both states changed
    // and reports both.
    m_lastBack = -1;
    m_lastForward = -1;
    UpdateCommandState();
}

void WebKitBrowser::UpdateCommandState()
{
    int back = CanGoBack() ? 1 : 0;
    int forward = CanGoForward() ? 1 : 0;
    // Both comparisons are made and both new values stored before any callback runs. A callback
    // that leads back here then sees the current values and does not report the same change again.
    bool backChanged = back != m_lastBack;
    bool forwardChanged = forward != m_lastForward;
    m_lastBack = back;
    m_lastForward = forward;
    if (forwardChanged && OnCommandStateChange)
        OnCommandStateChange(CSC_NAVIGATEFORWARD, forward != 0);
    if (backChanged && OnCommandStateChange)
        OnCommandStateChange(CSC_NAVIGATEBACK, back != 0);
}

void WebKitBrowser::TitleChanged()
{
    const gchar* title = webkit_web_view_get_title(m_view.get());
    if (OnTitleChange)
        OnTitleChange(title ? title : "");
}

void WebKitBrowser::MouseTargetChanged(WebKitHitTestResult* hit)
{
    const gchar* link = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
    // Leaving a link clears the text. Page scripts write to the same status through StatusMessage,
    // so whichever came last is shown.
    SetStatus(link ? link : "");
}

void WebKitBrowser::StatusMessage(WebKitJavascriptResult* message)
{
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    // A page can post a value of any type; those that are not strings are ignored.
    if (!jsc_value_is_string(value))
        return;
    GCharPtr text(jsc_value_to_string(value));
    SetStatus(text ? text.get() : "");
}

void WebKitBrowser::SetStatus(const std::string& text)
{
    // The mouse signal comes often while the pointer moves, so an unchanged text raises no event.
    if (text == m_status)
        return;
    m_status = text;
    if (OnStatusTextChange)
        OnStatusTextChange(text);
}

void WebKitBrowser::Close()
{
    // The page's wish to close is passed on to the owner. The view itself is not destroyed here.
    if (OnWindowClosing)
        OnWindowClosing();
}

// The page's own call has its answer first; the close may end this browser.
void WebKitBrowser::ScheduleClose()
{
    if (!m_closeSource)
        m_closeSource = g_idle_add(WebKitBrowserSignals::on_idle_close, this);
}

GtkWidget* WebKitBrowser::CreateNewWindow(WebKitNavigationAction* action)
{
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    TNewWindow args;
    args.Url = uri ? uri : "";
    if (OnNewWindow)
        OnNewWindow(args);
    if (args.Cancel)
        return nullptr;
    if (args.SameWindow) {
        if (!args.Url.empty())
            Navigate(args.Url);
        return nullptr;
    }
    if (auto* target = dynamic_cast<WebKitBrowser*>(args.Target)) {
        target->ExpectWindowFeatures(TakeOpenFeatures());
        return target->Widget();
    }
    auto popup = std::make_unique<TPopupWindow>(m_settings, *this);
    GtkWidget* widget = popup->Browser().Widget();
    m_popups.push_back(std::move(popup));
    return widget;
}

void WebKitBrowser::PrunePopups()
{
    // Cleared first, because the running source ends on return. A request made while items are
    // being erased can then queue a fresh prune, and the destructor will not remove a finished
    // source.
    m_pruneSource = 0;
    std::erase_if(m_popups, [](const std::unique_ptr<TPopupWindow>& p) { return p->Closed(); });
    std::erase_if(m_downloads, [](const std::unique_ptr<TDownload>& d) { return d->Closed(); });
}

GtkWindow* WebKitBrowser::ParentWindow() const
{
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(m_view.get()));
    // For a view in no window, GTK returns the topmost widget it finds, possibly the view itself.
    // The tests turn that into null, meaning no parent.
    return top && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void WebKitBrowser::SchedulePrune()
{
    // A closing download calls this from its own code, so erasing it at once would destroy the
    // object still running. Waiting for idle avoids that, and several requests share one source.
    if (!m_pruneSource)
        m_pruneSource = g_idle_add(WebKitBrowserSignals::on_idle_prune_popups, this);
}

}
