#pragma once
// Recording doubles of every element kind: each command operation writes one entry
// "<element name>.<operation>(<parameter>)" into a shared log instead of acting, so that
// the command language can be checked without windows and web views. Reading is the
// elements' own.
#include "engine/Action.h"
#include "engine/Elements.h"
#include "engine/Fabrikor.h"

#include <memory>
#include <string>
#include <vector>

namespace fab::test {

using TCommandLog = std::vector<std::string>;

// Writes one entry for an operation of an element.
void Record(TCommandLog& log, const TXWyv& element, const std::string& operation, const std::string& p = {});

class TRecordingMainDialog : public TXMainDialog {
public:
    TRecordingMainDialog(TWXFabrikor& owner, std::shared_ptr<TCommandLog> log);
    void ChangeState(const std::string& p) override;
    void ExecProgram(const std::string& p) override;
    void CloseMain() override;
    void ToggleMaximize() override;
    void Minimize() override;
    void StartMove() override;
    void StartResize() override;
    void SetState(const std::string& p) override;
    void ShowAddressBook() override;
    void ShowCalendar() override;
    void ShowInternetCall() override;
    void ShowMailClient() override;
    void ShowNewsClient() override;

private:
    std::shared_ptr<TCommandLog> m_log;
};

class TRecordingMainWeb : public TXMainWeb {
public:
    TRecordingMainWeb(TWXFabrikor& owner, std::shared_ptr<TCommandLog> log);
    std::string UrlValue() override { return Url; }
    void AddToFavorites() override;
    void GoBack() override;
    void Stop() override;
    void Copy() override;
    void ExecJavaScript(const std::string& p) override;
    void ToggleFavorites() override;
    void Find() override;
    void GoForward() override;
    void GoHome() override;
    void NavigateLocal(const std::string& p) override;
    void NavigateSilent(const std::string& p) override;
    void NavigateToTarget(const std::string& p) override;
    void OpenFile() override;
    void ShowOptions() override;
    void OrganizeFavorites() override;
    void PageSetup() override;
    void Print() override;
    void PrintSetup() override;
    void ShowProperties() override;
    void Refresh() override;
    void GoSearch() override;
    void SelectAll() override;
    void SaveAs() override;
    void Zoom(const std::string& p) override;
    std::string HomeAddress() const override { return Home; }
    std::string SearchAddress() const override { return Search; }

    std::string Url;
    std::string Home;
    std::string Search;

private:
    std::shared_ptr<TCommandLog> m_log;
};

class TRecordingToolWeb : public TXToolWeb {
public:
    TRecordingToolWeb(TWXFabrikor& owner, std::shared_ptr<TCommandLog> log);
    std::string UrlValue() override { return Url; }
    void GoBack() override;
    void Stop() override;
    void ExecJavaScript(const std::string& p) override;
    void GoForward() override;
    void GoHome() override;
    void NavigateLocal(const std::string& p) override;
    void NavigateToTarget(const std::string& p) override;
    void OpenFile() override;
    void Print() override;
    void Refresh() override;
    void SaveAs() override;
    std::string HomeAddress() const override { return Home; }

    std::string Url;
    std::string Home;

private:
    std::shared_ptr<TCommandLog> m_log;
};

class TRecordingPanel : public TXPanel {
public:
    TRecordingPanel(TWXFabrikor& owner, std::shared_ptr<TCommandLog> log);
    void StartMove() override;
    void ShowPanel() override;
    void HidePanel() override;

private:
    std::shared_ptr<TCommandLog> m_log;
};

// Its text is what "Set Text" last set, or what a test puts in.
class TRecordingEdit : public TXEdit {
public:
    TRecordingEdit(TWXFabrikor& owner, std::shared_ptr<TCommandLog> log);
    std::string TextValue() override { return Text; }
    void NavigateCommand() override;
    void SetTextCommand(const std::string& p) override;

    std::string Text;

private:
    std::shared_ptr<TCommandLog> m_log;
};

class TRecordingLabel : public TXLabel {
public:
    using TXLabel::TXLabel;
    std::string TextValue() override { return Text; }

    std::string Text;
};

// A button without its image button: the command language only reaches its behaviour.
class TRecordingButton : public TXButton {
public:
    using TXButton::TXButton;
    void EnableButton() override { }
};

class TRecordingFactory : public TElementFactory {
public:
    explicit TRecordingFactory(std::shared_ptr<TCommandLog> log) : m_log(std::move(log)) { }
    std::unique_ptr<TXMainDialog> MakeMainDialog(TWXFabrikor& owner) override;
    std::unique_ptr<TXMainWeb> MakeMainWeb(TWXFabrikor& owner) override;
    std::unique_ptr<TXToolWeb> MakeToolWeb(TWXFabrikor& owner) override;
    std::unique_ptr<TXPanel> MakePanel(TWXFabrikor& owner) override;
    std::unique_ptr<TXLabel> MakeLabel(TWXFabrikor& owner) override;
    std::unique_ptr<TXButton> MakeButton(TWXFabrikor& owner) override;
    std::unique_ptr<TXEdit> MakeEdit(TWXFabrikor& owner) override;

private:
    std::shared_ptr<TCommandLog> m_log;
};

// A main window whose elements record their commands into Log.
struct TRecordingMain {
    TRecordingMain();
    // Reads a description made of a header, an unread line and the given lines.
    void Load(const TLines& body);
    // A new action owned by the main window.
    TXAction& MakeAction(const std::string& target, const std::string& command, const std::string& parameter = {});
    // Takes the log's entries, leaving it empty.
    TCommandLog TakeLog();

    std::shared_ptr<TCommandLog> Log;
    std::unique_ptr<TWXFabrikor> Main;
};

}
