#pragma once
// The first steps of the program: choosing the base folder, and unpacking the project the
// executable carries into a fresh temporary folder when it carries one.
#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <thread>

namespace fab {

// When imageFile (the program's image) carries the project resource: makes a fresh
// "WXTemp<n>" folder in the system's temporary folder, saves the resource there as
// "Data.Wyv", unpacks it, and sets BaseDir to that folder with a final "/". Otherwise BaseDir
// is the folder of executable with its final "/". Failures throw; the temporary folder is
// then left for the clean-up. A SIGTERM or SIGINT (see EndSignals.h) stops the unpacking, and
// so does abandoned when it returns true.
void ChooseBaseDir(const std::string& executable, const std::string& imageFile,
                   const std::function<bool()>& abandoned = {});

// The same for the running program, on a thread of its own from construction on: GTK, the
// page channel and the main web view need no project file and start meanwhile. BaseDir, the
// temporary folder and the project's files are only there once Wait has returned.
class TBaseDirChoice {
public:
    TBaseDirChoice();
    // A choice nobody waited for is abandoned: its unpacking stops at the next block.
    ~TBaseDirChoice();
    TBaseDirChoice(const TBaseDirChoice&) = delete;
    TBaseDirChoice& operator=(const TBaseDirChoice&) = delete;

    // Waits for the choice, and throws what made it fail.
    void Wait();

private:
    std::atomic<bool> m_abandoned{false};
    std::exception_ptr m_failure;
    std::thread m_thread;
};

// Deletes the temporary folder when it goes out of scope, also after a failed start-up, and
// at exit() should the program end without leaving main.
class StartupCleanup {
public:
    StartupCleanup() = default;
    ~StartupCleanup();
    StartupCleanup(const StartupCleanup&) = delete;
    StartupCleanup& operator=(const StartupCleanup&) = delete;
};

// The message of a failure before the main window, on standard error.
void ReportStartupFailure(const std::exception& error);

}
