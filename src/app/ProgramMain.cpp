#include "app/ProgramMain.h"

#include "app/BGForm.h"
#include "app/EndSignals.h"
#include "app/Startup.h"
#include "engine/MainWindow.h"
#include "platform/CallbackGuard.h"
#include "platform/ErrorBox.h"
#include "platform/ExecutableResource.h"
#include "platform/GObjectPtr.h"
#include "platform/PageChannel.h"
#include "platform/SettingsStore.h"
#include "platform/SystemDialogs.h"
#include "platform/WebKitBrowser.h"
#include "platform/WidgetRelease.h"
#include "resources/Resources.h"
#include "skinwin/KUtilities.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <memory>
#include <stdexcept>

namespace fab {

namespace {

bool SameIgnoringCase(const std::string& a, const char* b)
{
    return g_ascii_strcasecmp(a.c_str(), b) == 0;
}

// The image cache and its fallback picture live from the start to the end of the main
// routine; they go before the temporary folder, whose files the cache was read from.
class SkinWinGuard {
public:
    SkinWinGuard() { InitializeSkinWin(); }
    ~SkinWinGuard() { FinalizeSkinWin(); }
    SkinWinGuard(const SkinWinGuard&) = delete;
    SkinWinGuard& operator=(const SkinWinGuard&) = delete;
};

// The background form as the main window sees it.
class TBackgroundForm : public TBackground {
public:
    bool IsVisible() const override { return m_form.IsVisible(); }
    void ShowBehind(int32_t color) override { m_form.ShowBehind(color); }

private:
    TBGForm m_form;
};

// The running application: its main window, the background form and the loop.
class TApplication {
public:
    TApplication(std::vector<std::string> arguments, std::unique_ptr<TSettingsStore> settings,
                 std::unique_ptr<TWebBrowser> browser)
    {
        TMainWindowOptions options;
        options.Arguments = std::move(arguments);
        options.ExecutableName = ExecutablePath();
        options.Settings = std::move(settings);
        auto made = std::make_shared<std::unique_ptr<TWebBrowser>>(std::move(browser));
        options.MakeBrowser = [made](const TSettingsStore*) { return std::move(*made); };
        m_main = std::make_unique<TWXMainWindow>(std::move(options));
        m_main->OnTerminate = [this] { Terminate(); };
        m_background = std::make_unique<TBackgroundForm>();
        m_main->Background = m_background.get();
    }

    // The signals stay caught after the loop: one that comes while the program ends is kept
    // until the temporary folder is gone.
    ~TApplication()
    {
        if (m_signalSource)
            g_source_remove(m_signalSource);
        // The windows go while the end is in force, so that their widgets stay for the
        // process to take.
        const TProgramEnd end;
        m_background.reset();
        m_main.reset();
    }

    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Runs the message loop; running it shows the main window first.
    void Run()
    {
        // A signal that came before the loop, after the unpacking, has left its wake-up: it
        // closes the window at the loop's first turn, as it would have then.
        if (EndSignalWakeupFd() >= 0)
            m_signalSource = g_unix_fd_add(EndSignalWakeupFd(), G_IO_IN, on_end_signal_wakeup, this);
        m_loop.reset(g_main_loop_new(nullptr, FALSE));
        g_idle_add_full(G_PRIORITY_DEFAULT, on_idle_show, this, nullptr);
        g_main_loop_run(m_loop.get());
        m_loop.reset();
    }

private:
    void Terminate()
    {
        m_closing = true;
        if (m_loop)
            g_main_loop_quit(m_loop.get());
    }

    static gboolean on_idle_show(gpointer self)
    {
        Guarded("TApplication::on_idle_show", [&] { static_cast<TApplication*>(self)->m_main->Show(); });
        return G_SOURCE_REMOVE;
    }

    // The session ends the program: it closes as if the user had closed its window, so the
    // exit sound plays and the temporary folder goes. A dialog that a command is waiting
    // for would keep the loop from ending, so it ends first. A further signal while the
    // program is ending closes nothing twice: it stays recorded, and the program ends by it
    // once the folder is gone.
    static gboolean on_end_signal_wakeup(gint, GIOCondition, gpointer self)
    {
        auto* application = static_cast<TApplication*>(self);
        DrainEndSignalWakeups();
        Guarded("TApplication::on_end_signal_wakeup", [&] {
            EndRunningDialogs();
            if (!application->m_closing && TakeEndSignal() != 0) {
                application->m_closing = true;
                application->m_main->Close();
            }
        });
        return G_SOURCE_CONTINUE;
    }

    std::unique_ptr<TWXMainWindow> m_main;
    std::unique_ptr<TBackgroundForm> m_background;
    GMainLoopPtr m_loop;
    guint m_signalSource = 0;
    bool m_closing = false;
};

void RunApplication(std::vector<std::string> arguments, TBaseDirChoice& baseDir)
{
    std::unique_ptr<TApplication> application;
    try {
        // The main web view, and with it WebKit's network process, starts while the project
        // is still being unpacked; it reads nothing of the project before its first page.
        auto settings = std::make_unique<TSettingsStore>(TSettingsStore::ForProgram());
        auto browser = std::make_unique<WebKitBrowser>(settings.get());
        baseDir.Wait();
        application = std::make_unique<TApplication>(std::move(arguments), std::move(settings), std::move(browser));
    } catch (const std::exception& error) {
        // A start-up stopped by a signal was asked to end; it has no failure to report.
        if (!EndSignalled())
            ShowErrorBox(error);
        throw;
    }
    application->Run();
}

}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

TAutomationSwitch FindAutomationSwitch(const std::vector<std::string>& arguments)
{
    for (const auto& argument : arguments) {
        if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/'))
            continue;
        const std::string word = argument.substr(1);
        if (SameIgnoringCase(word, "REGSERVER"))
            return TAutomationSwitch::Register;
        if (SameIgnoringCase(word, "UNREGSERVER"))
            return TAutomationSwitch::Unregister;
    }
    return TAutomationSwitch::None;
}

namespace {

int RunWithGuards(int argc, char** argv)
{
    // Finalised in the reverse order, also after a failed start-up: the image cache and its
    // fallback, the temporary folder, then the resource classes.
    const ResourcesGuard resources;
    const StartupCleanup cleanup;
    const SkinWinGuard skinWin;
    // Goes before the clean-up deletes the temporary folder, so that no unpacking writes
    // into it any more.
    TBaseDirChoice baseDir;
    if (!gtk_init_check(&argc, &argv)) {
        ShowErrorBox("EOSError", "Cannot open the display");
        return 1;
    }
    return Guarded("RunWithGuards", 1, [&] {
        // GTK has taken its own options (--display, --name, ...) out of the list by now.
        RunApplication(ProgramArguments(argc, argv), baseDir);
        return 0;
    });
}

}

int ProgramMain(int argc, char** argv)
{
    // The automation switches end the program before a display is needed.
    if (FindAutomationSwitch(ProgramArguments(argc, argv)) != TAutomationSwitch::None)
        return 0;
    CatchEndSignals();
    gdk_set_allowed_backends("x11");
    const int status = RunWithGuards(argc, argv);
    // The web processes are gone with the windows; their extension and channel go too.
    RemovePageChannelFolder();
    // A signal that stopped the unpacking, or came while the program was ending, ends it as
    // it would have, once the temporary folder and the channel are gone.
    EndByRecordedSignal();
    return status;
}

}
