// Showing and closing the main window: the show handler with its screen-saver start, first
// navigations and start sound, and the close handler that stores the remembered edits.
#include "engine/MainWindow.h"

#include "engine/Elements.h"
#include "platform/CallbackGuard.h"
#include "platform/PlainText.h"
#include "platform/SettingsStore.h"
#include "platform/WebBrowser.h"

#include <utility>
#include <vector>

namespace fab {

void TWXMainWindow::Show()
{
    m_form->Show();
}

bool TWXMainWindow::IsVisible() const
{
    return m_form->Visible();
}

void TWXMainWindow::Close()
{
    FormClose();
    if (IsMainForm) {
        if (OnTerminate)
            OnTerminate();
        return;
    }
    m_form->Hide();
    m_closed = true;
    if (m_owner)
        m_owner->FurtherWindowClosed();
}

bool TWXMainWindow::IsScreenSaver() const
{
    return IsScreenSaverName(m_options.ExecutableName);
}

void TWXMainWindow::ShowBackground(int32_t color)
{
    if (Background && !Background->IsVisible())
        Background->ShowBehind(color);
}

void TWXMainWindow::FormShow()
{
    if (IsScreenSaver()) {
        // Decided before anything is shown or played: arguments that end the screen saver leave
        // the window without its size, state or first navigation.
        if (EndsScreenSaver(m_options.Arguments)) {
            if (OnTerminate)
                OnTerminate();
            return;
        }
        ShowBackground(MainDialog->BGColor);
    }
    gtk_window_set_decorated(Window(), FALSE);
    ZOrderer.Apply();
    StartSound.WaveName = MainDialog->StartSound;
    EndSound.WaveName = MainDialog->ExitSound;
    PlayStartSound();
    SetSize(MainDialog->Width, MainDialog->Height);
    if (m_centerWhenShown)
        CenterOnScreen();
    SetState(MainDialog->NormalState);
    InitialNavigation = true;
    FirstNavigations();
    InitialNavigation = false;
    m_form->Graphic->SetNineSlice(true);
    // Last, because without a window manager Maximize records the current bounds for Restore, and
    // these must be the size and place set above.
    if (MainDialog->Position == "Maximized")
        Maximize();
}

void TWXMainWindow::FirstNavigations()
{
    // A further window's browser loads the page that asked for the window; a start page
    // loaded now would replace it.
    if (!m_takesNewPage)
        FirstMainWebNavigation();
    m_takesNewPage = false;
    for (const auto& [name, element] : Elements.Entries()) {
        auto* toolWeb = dynamic_cast<TXToolWeb*>(element);
        if (!toolWeb)
            continue;
        const std::string start = toolWeb->GetStartPage();
        if (!Trimmed(start, ControlsAndBlanks).empty())
            toolWeb->FirstNavigate(start);
    }
}

void TWXMainWindow::FirstMainWebNavigation()
{
    TNavigateOptions initial;
    initial.Initial = true;
    if (!m_options.Arguments.empty() && !IsScreenSaver()) {
        m_web->Navigate(m_options.Arguments.front(), initial);
    } else {
        const std::string start = MainWeb->GetStartPage();
        if (!Trimmed(start, ControlsAndBlanks).empty())
            m_web->Navigate(start, initial);
        else
            m_web->GoHome();
    }
}

void TWXMainWindow::FormClose()
{
    // Every remembered text in one save of the settings file.
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [name, element] : Elements.Entries()) {
        auto* edit = dynamic_cast<TXEdit*>(element);
        if (edit && edit->Style == "Registry Buffered")
            if (auto value = edit->RegistryValue())
                values.push_back(std::move(*value));
    }
    // A store that cannot be written keeps what it had; the user is not told.
    if (!values.empty())
        Guarded("TWXMainWindow::FormClose", [&] { Settings().WriteAll(values); });
    PlayExitSound();
}

void TWXMainWindow::on_window_show(GtkWidget*, gpointer self)
{
    Guarded("TWXMainWindow::on_window_show", [&] { static_cast<TWXMainWindow*>(self)->FormShow(); });
}

gboolean TWXMainWindow::on_window_delete_event(GtkWidget*, GdkEvent*, gpointer self)
{
    Guarded("TWXMainWindow::on_window_delete_event", [&] { static_cast<TWXMainWindow*>(self)->Close(); });
    return TRUE;
}

}
