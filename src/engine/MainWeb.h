#pragma once
// The element "Main Web": the main web view's keys, its place over the skin and its commands.
#include "engine/Wyv.h"

#include <string>

namespace fab {

class TXHooks;
class TWebBrowser;
class TWindowPart;

// The main web view: its keys, its place over the skin and its commands.
class TXMainWeb : public TXControl {
public:
    explicit TXMainWeb(TWXFabrikor& owner);
    void ReadBlock(const TLines& lines, size_t& index, int mode) override;
    void ApplyKey(const std::string& line, int mode) override;
    std::string UrlValue() override;

    // Places the web panel: the design bounds grown by the main window's growth.
    void Relayout() override;
    void SetVisible(bool visible);
    void SetScrollBars(bool on);
    // The start page with its variables expanded.
    std::string GetStartPage();

    virtual void AddToFavorites();
    virtual void GoBack();
    virtual void Stop();
    virtual void Copy();
    virtual void ExecJavaScript(const std::string& p);
    virtual void ToggleFavorites();
    virtual void Find();
    virtual void GoForward();
    virtual void GoHome();
    virtual void NavigateLocal(const std::string& p);
    virtual void NavigateSilent(const std::string& p);
    virtual void NavigateToTarget(const std::string& p);
    virtual void OpenFile();
    virtual void ShowOptions();
    virtual void OrganizeFavorites();
    virtual void PageSetup();
    virtual void Print();
    virtual void PrintSetup();
    virtual void ShowProperties();
    virtual void Refresh();
    virtual void GoSearch();
    virtual void SelectAll();
    virtual void SaveAs();
    virtual void Zoom(const std::string& p);
    // Where "Homepage" and "Search" would go now; empty without a browser.
    virtual std::string HomeAddress() const;
    virtual std::string SearchAddress() const;

    // The main window's browser; not owned. Empty while there is no window.
    TWebBrowser* Browser = nullptr;
    std::string Startpage;
    // Kept only: the user agent is taken once, by the main window's pre-scan.
    std::string UserAgent;
    bool Visible = true;
    bool ScrollBars = true;
    int Top = 0;
    int Left = 0;
    int Height = 0;
    int Width = 0;
    // The main web view's hook list; owned by the main window.
    TXHooks* Hooks = nullptr;
    std::string NewWindow;
    std::string LastTitle;
    std::string LastStatusText;

private:
    TWindowPart* Window() const;
    TWebBrowser& RequireBrowser() const;
    void Navigate(const std::string& address);
};

}
