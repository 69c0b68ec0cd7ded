#pragma once
// The web view on WebKitGTK. Only this layer sees WebKit; the engine holds a TWebBrowser.
// Signal handlers are static trampolines that catch everything, so no exception ever
// crosses WebKit; they are disconnected when the browser goes.
#include "platform/GObjectPtr.h"
#include "platform/PageBridge.h"
#include "platform/PageChannel.h"
#include "platform/WebBrowser.h"
#include "platform/WindowFeatures.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitNavigationAction WebKitNavigationAction;
typedef struct _WebKitHitTestResult WebKitHitTestResult;
typedef struct _WebKitJavascriptResult WebKitJavascriptResult;
typedef struct _GError GError;
typedef struct _GtkPageSetup GtkPageSetup;
typedef struct _GtkPrintSettings GtkPrintSettings;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitPrintOperation WebKitPrintOperation;
typedef struct _WebKitDownload WebKitDownload;

namespace fab {

class TSettingsStore;
class TPopupWindow;
class TDownload;

class WebKitBrowser : public TWebBrowser {
public:
    // settings, the program's store, when given supplies "Start Page" and "Search Page" from its
    // browser settings; it must outlive the browser.
    explicit WebKitBrowser(TSettingsStore* settings = nullptr);
    ~WebKitBrowser() override;
    WebKitBrowser(const WebKitBrowser&) = delete;
    WebKitBrowser& operator=(const WebKitBrowser&) = delete;

    GtkWidget* Widget() override;

    void Navigate(const std::string& url, const TNavigateOptions& options = {}) override;
    void GoBack() override;
    void GoForward() override;
    void GoHome() override;
    void GoSearch() override;
    std::string HomeAddress() const override;
    std::string SearchAddress() const override;
    void Stop() override;
    void Refresh() override;
    bool CanGoBack() const override;
    bool CanGoForward() const override;

    std::string LocationURL() const override;
    std::string LocationName() const override;
    bool Busy() const override;

    void Print(bool prompt) override;
    void PageSetup() override;
    TZoomRange GetZoomRange() const override { return {}; }
    int GetZoom() const override { return m_zoom; }
    void SetZoom(int level) override;
    void Find() override;
    void FindText(const std::string& text, bool matchCase, std::function<void(bool)> done) override;
    void Copy() override;
    void SelectAll() override;
    void SaveAs() override;
    void SaveTo(const std::string& fileName, std::function<void(const std::string&)> done) override;
    void ShowProperties() override;
    void ShowOptions() override;

    void SetUserAgent(const std::string& userAgent) override;
    std::string UserAgent() const override;
    void SetScrollBars(bool on) override;
    bool ScrollBars() const override { return m_scrollBars; }

    std::unique_ptr<TWebBrowser> CreateRelated() override;

    WebKitWebView* View() const { return m_view.get(); }
    // The text zoom factor of a level.
    static double ZoomFactor(int level);
    // The address a navigation text stands for: plain paths become file addresses,
    // names without a scheme become web addresses.
    static std::string AddressFor(const std::string& text);
    // Answers a request of this view's pages that came over the channel.
    void ChannelRequest(const TChannelPeer* peer, const TChannelRequest& request, TChannelAnswer answer);
    // A web process's connection has ended.
    void ChannelPeerGone(const TChannelPeer* peer);
    // The browser of a view, or null.
    static WebKitBrowser* FromView(WebKitWebView* view);
    // A download of one of this view's pages: asks where to save it and shows it.
    void StartDownload(WebKitDownload* download);

private:
    friend struct WebKitBrowserSignals;
    friend class TPopupWindow;
    struct Related { WebKitWebView* view; };

public:
    // A view related to another one (same web process), as a new-window answer needs.
    WebKitBrowser(TSettingsStore* settings, Related related);

private:
    void Build(WebKitWebView* related);
    void ConnectSignals();
    static void EnsureDownloadHandler();
    void InstallUserContent();

    // Signal handlers, reached through the trampolines.
    bool DecidePolicy(WebKitPolicyDecision* decision, int type);
    bool DecideNavigation(WebKitPolicyDecision* decision);
    bool IsTopDocumentNavigation(WebKitNavigationAction* action, const std::string& url);
    GtkWidget* CreateNewWindow(WebKitNavigationAction* action);
    void LoadChanged(int event);
    void TitleChanged();
    void MouseTargetChanged(WebKitHitTestResult* hit);
    void StatusMessage(WebKitJavascriptResult* message);
    // The window a page opened (WebKitBrowserWindow.cpp).
    void WindowPropertyChanged(const char* property);
    TWindowFeatures TakeOpenFeatures();
    void ExpectWindowFeatures(const TWindowFeatures& features);
    void ReadyToShow();
    void RaiseOpenFeatures(const TWindowFeatures& features);
    bool OwnFrame(int frame[4]) const;
    void Close();
    void ScheduleClose();
    void UpdateCommandState();
    void ReportCommandState();
    void SetStatus(const std::string& text);
    void RunJavaScriptAddress(const std::string& address, bool initial);
    void NavigateFrame(const std::string& address, const std::string& frame);
    void RunScript(const std::string& script);
    GtkWindow* ParentWindow() const;
    void PrunePopups();
    void SchedulePrune();

    // The page-script channel (WebKitBrowserExternal.cpp).
    void JoinPageChannel();
    void LeavePageChannel();
    void AnswerCall(const TChannelRequest& request, TCallerRights rights, TChannelAnswer& answer);
    void CommitDocument(const std::string& address);
    bool JudgeCommittedDocument(const std::string& address);
    bool LoadFailed(int event, const char* failingUri, const GError* error);
    void ShowErrorPage(const std::string& address, const std::string& message);
    void FindFinished(bool found);

    TSettingsStore* m_settings;
    GObjectPtr<WebKitWebView> m_view;
    GObjectPtr<WebKitUserContentManager> m_content;
    GObjectPtr<WebKitSettings> m_webSettings;
    GObjectPtr<GtkPageSetup> m_pageSetup;
    GObjectPtr<GtkPrintSettings> m_printSettings;
    // Lets asynchronous completions tell whether the browser still exists.
    std::shared_ptr<WebKitBrowser*> m_alive;
    std::vector<std::unique_ptr<TPopupWindow>> m_popups;
    std::vector<std::unique_ptr<TDownload>> m_downloads;
    unsigned m_pruneSource = 0;
    GObjectPtr<WebKitPrintOperation> m_printing;
    std::function<void(bool)> m_findDone;
    // Run when a view made for a new-window request may be shown.
    std::function<void()> m_readyToShow;
    // Which document of the view's pages is the committed one, and its verdict.
    TPageBridge m_bridge;
    unsigned m_closeSource = 0;
    // The address whose error page of ours is on its way; that document is never local.
    std::string m_errorPageFor;
    std::string m_committed;
    // The address the view's current load began with, and one the engine refused by putting
    // a blank page in its place.
    std::string m_started;
    std::string m_refused;
    std::string m_status;
    std::string m_pendingUri;
    // Navigations this browser sent into named frames, by address: WebKit does not tell
    // the frame a decision is for.
    std::vector<std::pair<std::string, std::string>> m_pendingFrames;
    bool m_pendingInitial = false;
    // The pending address is a load this browser was told to make.
    bool m_pendingOwn = false;
    int m_zoom = 2;
    bool m_scrollBars = true;
    int m_lastBack = -1;
    int m_lastForward = -1;
    int m_geometry[4] = {0, 0, 0, 0};
    // The features of the window.open of this view's pages that is asking for its window
    // now, empty while none is or for a call without rights; only the window made meanwhile
    // takes them.
    std::string m_openFeatures;
    // What the page asked of the window this view was made for; raised when it may be shown.
    std::optional<TWindowFeatures> m_expectedFeatures;
    // Off from the making of a view for a new window until it may be shown: the window
    // properties WebKit notifies until then are its own guesses and echoes.
    bool m_windowShown = true;
};

}
