/*
 * Settles BaseDir, either beside the executable or in a temporary folder filled from the project
 * resource. A worker thread does this and keeps any exception until Wait joins it and rethrows on
 * the caller's thread. End signals and abandonment are polled through one predicate.
 */
#include "app/Startup.h"

#include "app/EndSignals.h"
#include "package/ProjectUnpack.h"
#include "package/TempFolder.h"
#include "platform/ExecutableResource.h"
#include "platform/ProcessFolders.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace fab {

namespace {

void CleanUpAtExit()
{
    FinalizeProjectFolders();
}

void RegisterExitCleanup()
{
    // The static's initialiser runs once, so repeated calls add a single exit handler.
    static const bool registered = std::atexit(CleanUpAtExit) == 0;
    (void)registered;
}

bool Stopping(const std::function<bool()>& abandoned)
{
    // An empty function counts as not abandoned; calling it would throw.
    return EndSignalled() || (abandoned && abandoned());
}

void StopWhenAsked(const std::function<bool()>& abandoned)
{
    if (Stopping(abandoned))
        throw EExtractInterrupted("The unpacking was interrupted");
}

// The folder of a file with its closing slash ("./" for a bare name), as BaseDir is kept.
std::string FolderWithSlash(const std::string& file)
{
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

}

void ChooseBaseDir(const std::string& executable, const std::string& imageFile, const std::function<bool()>& abandoned)
{
    if (!HasProjectResource(imageFile)) {
        BaseDir = FolderWithSlash(executable);
        return;
    }
    // From before the temporary folder exists, the two signals stop the unpacking instead of
    // ending the program on the spot, so that the folder is deleted.
    CatchEndSignals();
    RegisterExitCleanup();
    CreateTempFolder();
    const std::string saved = TempFolder + "/Data.Wyv";
    StopWhenAsked(abandoned);
    SaveAndExtractProject(imageFile, saved, kDefaultExtractLimit, [&] { return Stopping(abandoned); });
    BaseDir = TempFolder + "/";
}

// The thread may run before this constructor returns, so m_thread must stay the last member: the
// flag and m_failure are then initialised before it starts.
TBaseDirChoice::TBaseDirChoice()
    : m_thread([this] {
        // An exception leaving the thread's function would call std::terminate.
        try {
            ChooseBaseDir(ExecutablePath(), kSelfExecutable, [this] { return m_abandoned.load(); });
        } catch (...) {
            m_failure = std::current_exception();
        }
    })
{
}

TBaseDirChoice::~TBaseDirChoice()
{
    m_abandoned = true;
    if (m_thread.joinable())
        m_thread.join();
}

void TBaseDirChoice::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
    // Read after the join, so the worker's write is visible; the exchange empties it, so a second
    // Wait does not throw again.
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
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
