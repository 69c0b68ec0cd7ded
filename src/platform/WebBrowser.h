#pragma once
// The engine's one view of a web view: commands are methods, events are callbacks that fire
// only when set. The main web view and every secondary web view stand on it; WebKitBrowser
// implements it, tests use a fake that raises the events when told.
#include <functional>
#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace fab {

class TWebBrowser;

// How a navigation is asked for. The flags are kept for callers that pass them; WebKit has
// no equivalent, so they change nothing.
struct TNavigateOptions {
    int Flags = 0;
    // A named frame of the current page, or empty for the view itself.
    std::string TargetFrame;
    // Marks the navigation as one of the first navigations at show time: its own
    // before-navigate event carries the mark, and only that one.
    bool Initial = false;
};

// The before-navigate event: the handler may set Cancel. It comes for the loads of frames
// too, since a handler may cancel those; address bars follow OnNavigateComplete instead,
// which only the view's top document raises.
struct TBeforeNavigate {
    std::string Url;
    std::string TargetFrame;
    bool Initial = false;
    bool Cancel = false;
    // False for a load the browser takes to be a frame's own, such as the page an iframe
    // asks for: it stays where it is, never sent to another view.
    bool TopDocument = true;
};

// A page asks for a new window. The handler answers at most one way: Cancel refuses,
// SameWindow keeps the page in this view, Target names a browser made by CreateRelated
// that takes the page. With no answer the browser opens a plain window of its own.
struct TNewWindow {
    std::string Url;
    bool Cancel = false;
    bool SameWindow = false;
    TWebBrowser* Target = nullptr;
};

// Command numbers of the command-state event.
enum TCommandStateId { CSC_NAVIGATEFORWARD = 1, CSC_NAVIGATEBACK = 2 };

// A call of window.external.WX2Command or WX2GetValue from a page.
enum class TScriptMethod { Command, GetValue };

struct TScriptCall {
    TScriptMethod Method = TScriptMethod::Command;
    std::string Text;
    // True only for a call that provably came from the view's top document while it shows
    // the page committed at CommittedAddress; a sub-frame, or anything pretending to be the
    // top document, gets false.
    bool FromTopDocument = false;
    // The address of the page the view really shows (seen when it was committed).
    std::string CommittedAddress;
    TWebBrowser* Browser = nullptr;
    // Whether that page was a local page when it was committed; the verdict stays with the
    // document, whatever happens to its file afterwards.
    bool LocalPage = false;
};

struct TScriptResult {
    bool Ok = true;
    std::string Value;
    // The message the page's script sees when Ok is false.
    std::string Error;

    static TScriptResult Success(std::string value = {}) { return {true, std::move(value), {}}; }
    static TScriptResult Failure(std::string message) { return {false, {}, std::move(message)}; }
};

// The smallest and largest text zoom level.
struct TZoomRange {
    int Low = 0;
    int High = 4;
};

class TWebBrowser {
public:
    virtual ~TWebBrowser() = default;

    // The widget that shows the page, for the owner to place.
    virtual GtkWidget* Widget() = 0;

    // Navigation. A plain absolute path is taken as a file; "javascript:" runs in the
    // current page.
    virtual void Navigate(const std::string& url, const TNavigateOptions& options = {}) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    // The settings store's "Start Page" and "Search Page", else "about:blank".
    virtual void GoHome() = 0;
    virtual void GoSearch() = 0;
    // The addresses GoHome and GoSearch go to now.
    virtual std::string HomeAddress() const = 0;
    virtual std::string SearchAddress() const = 0;
    virtual void Stop() = 0;
    virtual void Refresh() = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;

    // The address of the page shown (committed), its title, and whether a load runs.
    virtual std::string LocationURL() const = 0;
    virtual std::string LocationName() const = 0;
    virtual bool Busy() const = 0;

    // Document commands. Print with prompt shows the print dialog.
    virtual void Print(bool prompt) = 0;
    virtual void PageSetup() = 0;
    virtual TZoomRange GetZoomRange() const = 0;
    virtual int GetZoom() const = 0;
    // Sets the text zoom level; values outside the range are clamped.
    virtual void SetZoom(int level) = 0;
    // Shows the find dialog.
    virtual void Find() = 0;
    // Searches the page for a text; done gets whether it was found.
    virtual void FindText(const std::string& text, bool matchCase, std::function<void(bool)> done) = 0;
    virtual void Copy() = 0;
    virtual void SelectAll() = 0;
    // Shows the save dialog and saves the page where the user chooses.
    virtual void SaveAs() = 0;
    // Saves the page as a web archive; done gets an empty text or the error.
    virtual void SaveTo(const std::string& fileName, std::function<void(const std::string&)> done) = 0;
    // The page's properties: address, title, type.
    virtual void ShowProperties() = 0;
    // The browser's options: start and search page.
    virtual void ShowOptions() = 0;

    virtual void SetUserAgent(const std::string& userAgent) = 0;
    virtual std::string UserAgent() const = 0;
    virtual void SetScrollBars(bool on) = 0;
    virtual bool ScrollBars() const = 0;

    // A browser that may answer this one's new-window request (TNewWindow::Target).
    virtual std::unique_ptr<TWebBrowser> CreateRelated() = 0;

    // Events.
    std::function<void(TBeforeNavigate&)> OnBeforeNavigate;
    std::function<void(const std::string& title)> OnTitleChange;
    std::function<void(const std::string& text)> OnStatusTextChange;
    std::function<void(int command, bool enable)> OnCommandStateChange;
    std::function<void(TNewWindow&)> OnNewWindow;
    std::function<void(const std::string& url)> OnNavigateComplete;
    std::function<void(const std::string& url)> OnDocumentComplete;
    std::function<void(bool visible)> OnToolBar;
    std::function<void(bool on)> OnFullScreen;
    std::function<void(int left)> OnWindowSetLeft;
    std::function<void(int top)> OnWindowSetTop;
    std::function<void(int width)> OnWindowSetWidth;
    std::function<void(int height)> OnWindowSetHeight;
    // A page closes its window (window.close()).
    std::function<void()> OnWindowClosing;
    // window.external.WX2Command and WX2GetValue.
    std::function<TScriptResult(const TScriptCall&)> OnExternalCall;
};

}
