#pragma once
// A real main window in the test process: a project in a scratch folder as the base folder,
// a WebKit view, a recording desktop, pages from a server on 127.0.0.1.
#include "engine/Action.h"
#include "engine/MainWindow.h"
#include "platform/ProcessFolders.h"
#include "platform/WebBrowser.h"
#include "support/GtkTestUtils.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingDesktop.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fab::test {

class MainWindowFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        BaseDir = m_dir.path().string() + "/";
        m_server.AddPage("/start.html", "<html><head><title>Start</title></head><body>start</body></html>");
        m_server.AddPage("/second.html", "<html><head><title>Second</title></head><body>second</body></html>");
    }

    void TearDown() override
    {
        m_main.reset();
        BaseDir.clear();
    }

    // Writes the description (lines joined with CR LF after a header) and makes the window.
    TWXMainWindow& Make(const std::vector<std::string>& lines, std::vector<std::string> arguments = {},
                        const std::string& executable = "/opt/Test Browser.bin")
    {
        std::string text = "[test]\r\n\r\n";
        for (const auto& line : lines)
            text += line + "\r\n";
        m_dir.write("Config.WYV", text);
        TMainWindowOptions options;
        options.Arguments = std::move(arguments);
        options.ExecutableName = executable;
        options.Desktop = m_desktop;
        options.OpenDialog = [this](GtkWindow*) { return m_openChoice; };
        m_main = std::make_unique<TWXMainWindow>(std::move(options));
        m_main->OnTerminate = [this] { ++m_terminations; };
        return *m_main;
    }

    // Shows the window and waits until its first page has arrived.
    void ShowAndWaitFor(const std::string& path)
    {
        const int before = m_server.RequestCount(path);
        m_main->Show();
        ASSERT_TRUE(SpinUntil([&] { return m_server.RequestCount(path) > before; }, 10000)) << path;
        WaitForLoad();
    }

    // Runs a command on the element of that name, as a button's action would.
    void RunCommand(const std::string& target, const std::string& command, const std::string& parameter = {})
    {
        TXAction action(*m_main);
        action.Target = target;
        action.Command = command;
        action.Parameter = parameter;
        action.Execute();
    }

    // The same on the main web view.
    void RunOnMainWeb(const std::string& command, const std::string& parameter = {})
    {
        RunCommand("Main Web", command, parameter);
    }

    void WaitForLoad()
    {
        SpinUntil([&] { return !m_main->Web().Busy(); }, 10000);
    }

    ScratchDir m_dir;
    LocalHttpServer m_server;
    std::shared_ptr<RecordingDesktop> m_desktop = std::make_shared<RecordingDesktop>();
    std::optional<std::string> m_openChoice;
    int m_terminations = 0;
    std::unique_ptr<TWXMainWindow> m_main;
};

}
