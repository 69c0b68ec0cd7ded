#pragma once
// The element classes of the project description. Each kind's keys and operations are
// filled in by its own module; the command operations are virtual so that the command
// language can be exercised against recording doubles.
#include "engine/Wyv.h"

#include <memory>
#include <string>

namespace fab {

class TXAction;
class TXHooks;

class TXMainDialog : public TXControl {
public:
    using TXControl::TXControl;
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
};

class TXMainWeb : public TXControl {
public:
    explicit TXMainWeb(TWXFabrikor& owner);
    void ReadBlock(const TLines& lines, size_t& index, int mode) override;
    void ApplyKey(const std::string& line, int mode) override;
    std::string UrlValue() override;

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

    // The main web view's hook list; owned by the main window.
    TXHooks* Hooks = nullptr;
};

class TXToolWeb : public TXControl {
public:
    explicit TXToolWeb(TWXFabrikor& owner);
    void ReadBlock(const TLines& lines, size_t& index, int mode) override;
    void ApplyKey(const std::string& line, int mode) override;
    std::string UrlValue() override;

    virtual void GoBack();
    virtual void Stop();
    virtual void ExecJavaScript(const std::string& p);
    virtual void GoForward();
    virtual void GoHome();
    virtual void NavigateLocal(const std::string& p);
    virtual void NavigateToTarget(const std::string& p);
    virtual void OpenFile();
    virtual void Print();
    virtual void Refresh();
    virtual void SaveAs();

    TXHooks* Hooks = nullptr;
};

class TXPanel : public TXControl {
public:
    using TXControl::TXControl;
    void ApplyKey(const std::string& line, int mode) override;

    virtual void StartMove();
    virtual void ShowPanel();
    virtual void HidePanel();
};

class TXEdit : public TXControl {
public:
    using TXControl::TXControl;
    void ApplyKey(const std::string& line, int mode) override;
    std::string TextValue() override;

    virtual void NavigateCommand();
    virtual void SetTextCommand(const std::string& p);
};

class TXLabel : public TXControl {
public:
    using TXControl::TXControl;
    void ApplyKey(const std::string& line, int mode) override;
    std::string TextValue() override;
};

class TXButton : public TXControl {
public:
    explicit TXButton(TWXFabrikor& owner);
    void ReadBlock(const TLines& lines, size_t& index, int mode) override;
    void ApplyKey(const std::string& line, int mode) override;

    // Enables the image button once its block has been read.
    virtual void EnableButton();

    // The action run on click; owned by the main window.
    TXAction* Action = nullptr;
};

// A named, stored copy of description lines, replayed against the elements it names.
class TXState : public TXWyv {
public:
    using TXWyv::TXWyv;
    void ReadBlock(const TLines& lines, size_t& index, int mode) override;

    TLines Lines;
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
