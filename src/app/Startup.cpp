/*
 * Picks the folder the program works from. An image with no project resource uses the executable's
 * own folder. Otherwise the resource is saved into a new temporary folder and extracted there,
 * with a recorded signal checked between the steps and passed to the extraction as its stop test.
 * BaseDir changes only once the chosen path has succeeded.
 */
#include "app/Startup.h"

#include "package/ProjectUnpack.h"
#include "package/TempFolder.h"
#include "platform/ExecutableResource.h"
#include "platform/ProcessFolders.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace fab {

namespace {

void CleanUpAtExit()
{
    FinalizeProjectFolders();
}

void RegisterExitCleanup()
{
    // The local static makes repeated calls register the handler only once.
    static const bool registered = std::atexit(CleanUpAtExit) == 0;
    (void)registered;
}

// SIGTERM or SIGINT while the project is unpacked; lock-free, so the handler may set it.
std::atomic<int> g_startupSignal { 0 };
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_startup_signal(int signal)
{
    g_startupSignal.store(signal);
}

// From before the temporary folder exists, the two signals stop the unpacking instead of
// ending the program on the spot, so that the folder is deleted.
void CatchStartupSignals()
{
    struct sigaction action {};
    action.sa_handler = on_startup_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void StopWhenSignalled()
{
    if (StartupSignalled())
        throw EExtractInterrupted("The unpacking was interrupted");
}

std::string FolderOf(const std::string& file)
{
    const auto slash = file.rfind('/');
    // "/opt/app/run" gives "/opt/app/", and a bare "run" gives "./".
    return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

}

void ChooseBaseDir(const std::string& executable, const std::string& imageFile)
{
    if (!HasProjectResource(imageFile)) {
        BaseDir = FolderOf(executable);
        return;
    }
    CatchStartupSignals();
    // Registered before the folder exists, so that an exit() during the unpacking still reaches
    // the clean-up.
    RegisterExitCleanup();
    CreateTempFolder();
    const std::string saved = TempFolder + "/Data.Wyv";
    StopWhenSignalled();
    SaveProjectResource(imageFile, saved);
    StopWhenSignalled();
    ExtractProject(saved, kDefaultExtractLimit, StartupSignalled);
    BaseDir = TempFolder + "/";
}

void ChooseBaseDir()
{
    ChooseBaseDir(ExecutablePath(), kSelfExecutable);
}

bool StartupSignalled()
{
    return g_startupSignal.load() != 0;
}

int TakeStartupSignal()
{
    // Reading and clearing are one step, so a signal goes to one taker and none arriving in
    // between is lost.
    return g_startupSignal.exchange(0);
}

StartupCleanup::~StartupCleanup()
{
    FinalizeProjectFolders();
}

void ReportStartupFailure(const std::exception& error)
{
    std::fprintf(stderr, "fabrikor: %s\n", error.what());
}

}
