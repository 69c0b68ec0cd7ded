#pragma once
// A web view for tests of the engine: it records every command as a line of text and
// raises the browser's events when told, without WebKit.
#include "platform/GObjectPtr.h"
#include "platform/WebBrowser.h"

#include <string>
#include <vector>

namespace fab::test {

class FakeWebBrowser : public TWebBrowser {
public:
    FakeWebBrowser();
    ~FakeWebBrowser() override;

    GtkWidget* Widget() override;

    void Navigate(const std::string& url, const TNavigateOptions& options = {}) override;
    void GoBack() override { Record("GoBack"); }
    void GoForward() override { Record("GoForward"); }
    void GoHome() override { Record("GoHome"); }
    void GoSearch() override { Record("GoSearch"); }
    std::string HomeAddress() const override { return Home; }
    std::string SearchAddress() const override { return Search; }
    void Stop() override { Record("Stop"); }
    void Refresh() override { Record("Refresh"); }
    bool CanGoBack() const override { return Back; }
    bool CanGoForward() const override { return Forward; }
    std::string LocationURL() const override { return Url; }
    std::string LocationName() const override { return Title; }
    bool Busy() const override { return IsBusy; }
    void Print(bool prompt) override { Record(prompt ? "Print prompt" : "Print"); }
    void PageSetup() override { Record("PageSetup"); }
    TZoomRange GetZoomRange() const override { return {}; }
    int GetZoom() const override { return Zoom; }
    void SetZoom(int level) override;
    void Find() override { Record("Find"); }
    void FindText(const std::string& text, bool matchCase, std::function<void(bool)> done) override;
    void Copy() override { Record("Copy"); }
    void SelectAll() override { Record("SelectAll"); }
    void SaveAs() override { Record("SaveAs"); }
    void SaveTo(const std::string& fileName, std::function<void(const std::string&)> done) override;
    void ShowProperties() override { Record("ShowProperties"); }
    void ShowOptions() override { Record("ShowOptions"); }
    void SetUserAgent(const std::string& userAgent) override;
    std::string UserAgent() const override { return Agent; }
    void SetScrollBars(bool on) override;
    bool ScrollBars() const override { return Bars; }
    std::unique_ptr<TWebBrowser> CreateRelated() override;

    // Raising events as WebKit would; each returns what the handler answered.
    TBeforeNavigate RaiseBeforeNavigate(const std::string& url, const std::string& targetFrame = {}, bool initial = false,
                                        bool topDocument = true);
    TNewWindow RaiseNewWindow(const std::string& url);
    void RaiseTitleChange(const std::string& title);
    void RaiseStatusTextChange(const std::string& text);
    void RaiseCommandStateChange(int command, bool enable);
    // Commits a page: the address changes, then navigate-complete and document-complete.
    void RaiseLoad(const std::string& url);
    TScriptResult RaiseExternalCall(TScriptMethod method, const std::string& text, bool fromTopDocument = true);

    // Every command, in order ("Navigate <url>", "Navigate <url> frame=<name>", "SetZoom 3", ...).
    std::vector<std::string> Calls;
    std::string Url;
    std::string Home = "about:blank";
    std::string Search = "about:blank";
    std::string Title;
    std::string Agent;
    bool Back = false;
    bool Forward = false;
    bool IsBusy = false;
    bool Bars = true;
    int Zoom = 2;
    // The last navigation's options.
    TNavigateOptions LastOptions;
    // Browsers handed out by CreateRelated; owned by whoever asked, so valid only while they keep them.
    std::vector<FakeWebBrowser*> Related;

private:
    void Record(const std::string& call) { Calls.push_back(call); }
    GObjectPtr<GtkWidget> m_widget;
};

}
