#pragma once
// The element classes of the project description. Each kind's keys and operations are
// filled in by its own module; the command operations are virtual so that the command
// language can be exercised against recording doubles.
#include "engine/Button.h"
#include "engine/Edit.h"
#include "engine/Label.h"
#include "engine/Panel.h"
#include "engine/ToolWeb.h"
#include "engine/State.h"
#include "engine/Wyv.h"

#include <memory>
#include <string>

namespace fab {

class TXAction;
class TXHooks;
class TWebBrowser;
class TWXMainWindow;
class TWyvForm;
enum class TClientKind;

// The main window's own settings ("Main Dialog") and the window commands.
class TXMainDialog : public TXControl {
public:
    using TXControl::TXControl;
    // Every key acts in both modes; "Position" and "InvisibleColor" act on the window at once.
    void ApplyKey(const std::string& line, int mode) override;

    virtual void ChangeState(const std::string& p);
    virtual void ExecProgram(const std::string& p);
    virtual void CloseMain();
    virtual void ToggleMaximize();
    virtual void Minimize();
    virtual void StartMove();
    virtual void StartResize();
    virtual void SetState(const std::string& p);
    virtual void ShowAddressBook();
    virtual void ShowCalendar();
    virtual void ShowInternetCall();
    virtual void ShowMailClient();
    virtual void ShowNewsClient();

    // Starts the default program of a client kind; false when there is none.
    bool OpenClient(TClientKind kind);

    std::string Bitmap;
    std::string Position;
    std::string StartSound = "<NoSound>";
    std::string ExitSound = "<NoSound>";
    bool AlwaysOnTop = false;
    int Height = 0;
    int Width = 0;
    int Top = 0;
    int Left = 0;
    std::string NormalState;
    std::string PoppedState;
    int OLeft = 0;
    int OTop = 0;
    int BGColor = 0;
    int ILeft = 0;
    int ITop = 0;
    int IRight = 0;
    int IBottom = 0;

private:
    TWXMainWindow* Window() const;
    bool IsScreenSaverMode() const;
    void ApplyPosition();
};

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
    TWXMainWindow* Window() const;
    TWebBrowser& RequireBrowser() const;
    void Navigate(const std::string& address);
};

// Makes every element of the description. The real one makes the elements as they are;
// tests derive from it to make recording doubles.
class TElementFactory {
public:
    virtual ~TElementFactory() = default;
    virtual std::unique_ptr<TXMainDialog> MakeMainDialog(TWXFabrikor& owner);
    virtual std::unique_ptr<TXMainWeb> MakeMainWeb(TWXFabrikor& owner);
    virtual std::unique_ptr<TXToolWeb> MakeToolWeb(TWXFabrikor& owner);
    virtual std::unique_ptr<TXPanel> MakePanel(TWXFabrikor& owner);
    virtual std::unique_ptr<TXLabel> MakeLabel(TWXFabrikor& owner);
    virtual std::unique_ptr<TXButton> MakeButton(TWXFabrikor& owner);
    virtual std::unique_ptr<TXEdit> MakeEdit(TWXFabrikor& owner);
    virtual std::unique_ptr<TXState> MakeState(TWXFabrikor& owner);
};

}
