/*
 * Overrides the command operations of the elements so that each appends one text entry to a log
 * and returns. TRecordingMain creates that log, and its factory hands the same one to the dialog,
 * web, panel and edit elements it makes, so entries of different elements stand in the order of
 * the calls. A test loads a description or makes actions, lets commands run and compares what
 * TakeLog returns.
 */
#include "support/RecordingElements.h"

#include <utility>

namespace fab::test {

// Builds the entry from the element's name, so an element named Web gives "Web.GoBack()" or
// "Web.Zoom(2)". The parameter is written unescaped, and an empty one looks the same as none.
void Record(TCommandLog& log, const TXWyv& element, const std::string& operation, const std::string& p)
{
    log.push_back(element.ElementName + "." + operation + "(" + p + ")");
}

TRecordingMainDialog::TRecordingMainDialog(TWXFabrikor& owner, std::shared_ptr<TCommandLog> log)
    : TXMainDialog(owner)
    , m_log(std::move(log))
{
}

// The base operation is not called, here or in the overrides below, so an entry shows only that
// the call arrived and with what text.
void TRecordingMainDialog::ChangeState(const std::string& p)
{
    Record(*m_log, *this, "ChangeState", p);
}

void TRecordingMainDialog::ExecProgram(const std::string& p)
{
    Record(*m_log, *this, "ExecProgram", p);
}

void TRecordingMainDialog::CloseMain()
{
    Record(*m_log, *this, "CloseMain");
}

void TRecordingMainDialog::ToggleMaximize()
{
    Record(*m_log, *this, "ToggleMaximize");
}

void TRecordingMainDialog::Minimize()
{
    Record(*m_log, *this, "Minimize");
}

void TRecordingMainDialog::StartMove()
{
    Record(*m_log, *this, "StartMove");
}

void TRecordingMainDialog::StartResize()
{
    Record(*m_log, *this, "StartResize");
}

// Logged under its own name, so a test can tell it from ChangeState with the same parameter.
void TRecordingMainDialog::SetState(const std::string& p)
{
    Record(*m_log, *this, "SetState", p);
}

void TRecordingMainDialog::ShowAddressBook()
{
    Record(*m_log, *this, "ShowAddressBook");
}

void TRecordingMainDialog::ShowCalendar()
{
    Record(*m_log, *this, "ShowCalendar");
}

void TRecordingMainDialog::ShowInternetCall()
{
    Record(*m_log, *this, "ShowInternetCall");
}

void TRecordingMainDialog::ShowMailClient()
{
    Record(*m_log, *this, "ShowMailClient");
}

void TRecordingMainDialog::ShowNewsClient()
{
    Record(*m_log, *this, "ShowNewsClient");
}

// Url, Home and Search start empty and no operation here changes them; a test fills them in when a
// command is to read an address.
TRecordingMainWeb::TRecordingMainWeb(TWXFabrikor& owner, std::shared_ptr<TCommandLog> log)
    : TXMainWeb(owner)
    , m_log(std::move(log))
{
}

void TRecordingMainWeb::AddToFavorites()
{
    Record(*m_log, *this, "AddToFavorites");
}

void TRecordingMainWeb::GoBack()
{
    Record(*m_log, *this, "GoBack");
}

void TRecordingMainWeb::Stop()
{
    Record(*m_log, *this, "Stop");
}

void TRecordingMainWeb::Copy()
{
    Record(*m_log, *this, "Copy");
}

// The script is not run; its text goes into the log whole, brackets and quotes included.
void TRecordingMainWeb::ExecJavaScript(const std::string& p)
{
    Record(*m_log, *this, "ExecJavaScript", p);
}

void TRecordingMainWeb::ToggleFavorites()
{
    Record(*m_log, *this, "ToggleFavorites");
}

void TRecordingMainWeb::Find()
{
    Record(*m_log, *this, "Find");
}

void TRecordingMainWeb::GoForward()
{
    Record(*m_log, *this, "GoForward");
}

void TRecordingMainWeb::GoHome()
{
    Record(*m_log, *this, "GoHome");
}

// Url stays as it was, so UrlValue still gives the old address after this and the other
// navigations.
void TRecordingMainWeb::NavigateLocal(const std::string& p)
{
    Record(*m_log, *this, "NavigateLocal", p);
}

void TRecordingMainWeb::NavigateSilent(const std::string& p)
{
    Record(*m_log, *this, "NavigateSilent", p);
}

void TRecordingMainWeb::NavigateToTarget(const std::string& p)
{
    Record(*m_log, *this, "NavigateToTarget", p);
}

void TRecordingMainWeb::OpenFile()
{
    Record(*m_log, *this, "OpenFile");
}

void TRecordingMainWeb::ShowOptions()
{
    Record(*m_log, *this, "ShowOptions");
}

void TRecordingMainWeb::OrganizeFavorites()
{
    Record(*m_log, *this, "OrganizeFavorites");
}

void TRecordingMainWeb::PageSetup()
{
    Record(*m_log, *this, "PageSetup");
}

void TRecordingMainWeb::Print()
{
    Record(*m_log, *this, "Print");
}

void TRecordingMainWeb::PrintSetup()
{
    Record(*m_log, *this, "PrintSetup");
}

void TRecordingMainWeb::ShowProperties()
{
    Record(*m_log, *this, "ShowProperties");
}

void TRecordingMainWeb::Refresh()
{
    Record(*m_log, *this, "Refresh");
}

void TRecordingMainWeb::GoSearch()
{
    Record(*m_log, *this, "GoSearch");
}

void TRecordingMainWeb::SelectAll()
{
    Record(*m_log, *this, "SelectAll");
}

void TRecordingMainWeb::SaveAs()
{
    Record(*m_log, *this, "SaveAs");
}

// The parameter stays text and is neither parsed nor checked for its range here.
void TRecordingMainWeb::Zoom(const std::string& p)
{
    Record(*m_log, *this, "Zoom", p);
}

// The operations carry the same names as those of the main web, so only the element name in front
// tells the entries apart.
TRecordingToolWeb::TRecordingToolWeb(TWXFabrikor& owner, std::shared_ptr<TCommandLog> log)
    : TXToolWeb(owner)
    , m_log(std::move(log))
{
}

void TRecordingToolWeb::GoBack()
{
    Record(*m_log, *this, "GoBack");
}

void TRecordingToolWeb::Stop()
{
    Record(*m_log, *this, "Stop");
}

void TRecordingToolWeb::ExecJavaScript(const std::string& p)
{
    Record(*m_log, *this, "ExecJavaScript", p);
}

void TRecordingToolWeb::GoForward()
{
    Record(*m_log, *this, "GoForward");
}

void TRecordingToolWeb::GoHome()
{
    Record(*m_log, *this, "GoHome");
}

void TRecordingToolWeb::NavigateLocal(const std::string& p)
{
    Record(*m_log, *this, "NavigateLocal", p);
}

void TRecordingToolWeb::NavigateToTarget(const std::string& p)
{
    Record(*m_log, *this, "NavigateToTarget", p);
}

void TRecordingToolWeb::OpenFile()
{
    Record(*m_log, *this, "OpenFile");
}

void TRecordingToolWeb::Print()
{
    Record(*m_log, *this, "Print");
}

void TRecordingToolWeb::Refresh()
{
    Record(*m_log, *this, "Refresh");
}

void TRecordingToolWeb::SaveAs()
{
    Record(*m_log, *this, "SaveAs");
}

TRecordingPanel::TRecordingPanel(TWXFabrikor& owner, std::shared_ptr<TCommandLog> log)
    : TXPanel(owner)
    , m_log(std::move(log))
{
}

void TRecordingPanel::StartMove()
{
    Record(*m_log, *this, "StartMove");
}

// Visibility is not tracked, so showing a panel twice gives two entries.
void TRecordingPanel::ShowPanel()
{
    Record(*m_log, *this, "ShowPanel");
}

void TRecordingPanel::HidePanel()
{
    Record(*m_log, *this, "HidePanel");
}

TRecordingEdit::TRecordingEdit(TWXFabrikor& owner, std::shared_ptr<TCommandLog> log)
    : TXEdit(owner)
    , m_log(std::move(log))
{
}

void TRecordingEdit::NavigateCommand()
{
    Record(*m_log, *this, "NavigateCommand");
}

void TRecordingEdit::SetTextCommand(const std::string& p)
{
    Record(*m_log, *this, "SetTextCommand", p);
    // Besides being logged, the text is kept, so that TextValue gives it to whatever reads the
    // element afterwards.
    Text = p;
}

std::unique_ptr<TXMainDialog> TRecordingFactory::MakeMainDialog(TWXFabrikor& owner)
{
    return std::make_unique<TRecordingMainDialog>(owner, m_log);
}

std::unique_ptr<TXMainWeb> TRecordingFactory::MakeMainWeb(TWXFabrikor& owner)
{
    return std::make_unique<TRecordingMainWeb>(owner, m_log);
}

std::unique_ptr<TXToolWeb> TRecordingFactory::MakeToolWeb(TWXFabrikor& owner)
{
    return std::make_unique<TRecordingToolWeb>(owner, m_log);
}

std::unique_ptr<TXPanel> TRecordingFactory::MakePanel(TWXFabrikor& owner)
{
    return std::make_unique<TRecordingPanel>(owner, m_log);
}

std::unique_ptr<TXLabel> TRecordingFactory::MakeLabel(TWXFabrikor& owner)
{
    // Labels and buttons get no log, since neither overrides an operation that writes an entry.
    return std::make_unique<TRecordingLabel>(owner);
}

std::unique_ptr<TXButton> TRecordingFactory::MakeButton(TWXFabrikor& owner)
{
    return std::make_unique<TRecordingButton>(owner);
}

std::unique_ptr<TXEdit> TRecordingFactory::MakeEdit(TWXFabrikor& owner)
{
    return std::make_unique<TRecordingEdit>(owner, m_log);
}

// Log is declared before Main and so is initialised first; the other way round, the factory would
// copy a pointer that is not yet constructed.
TRecordingMain::TRecordingMain()
    : Log(std::make_shared<TCommandLog>())
    , Main(std::make_unique<TWXFabrikor>(std::make_unique<TRecordingFactory>(Log)))
{
}

void TRecordingMain::Load(const TLines& body)
{
    // The body follows these two lines, so its first line is the third that LoadLines gets.
    TLines lines{"Wyvrax=V2.0", "; written by the tests"};
    lines.insert(lines.end(), body.begin(), body.end());
    Main->LoadLines(lines);
}

TXAction& TRecordingMain::MakeAction(const std::string& target, const std::string& command, const std::string& parameter)
{
    // Main owns the action from here on, so the returned reference must not be used after Main is
    // gone.
    TXAction& action = Main->Own(std::make_unique<TXAction>(*Main));
    action.Target = target;
    action.Command = command;
    action.Parameter = parameter;
    return action;
}

TCommandLog TRecordingMain::TakeLog()
{
    // Only the contents of the vector are exchanged, not the shared pointer, so the elements go on
    // writing into the same log. After two recorded calls, the first TakeLog returns two entries
    // and the next one none.
    return std::exchange(*Log, {});
}

}
