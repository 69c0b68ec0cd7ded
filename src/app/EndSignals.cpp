/*
 * Turns SIGTERM and SIGINT into a stored number and a byte in a pipe, so that ordinary code can
 * act on them outside the handler. After CatchEndSignals, a loop can watch the pipe's read end,
 * drain it and ask for the signal. EndByRecordedSignal then lets that signal end the process.
 */
#include "app/EndSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace fab {

namespace {

// Lock-free, so that the handler may set them.
std::atomic<int> g_signal { 0 };
std::atomic<int> g_wakeupWrite { -1 };
int g_wakeupRead = -1;
bool g_caught = false;
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_end_signal(int signal)
{
    // The write may change errno under the code that was interrupted.
    const int savedErrno = errno;
    g_signal.store(signal);
    const int fd = g_wakeupWrite.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already wakes its reader.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}

void CatchEndSignals()
{
    if (g_caught)
        return;
    g_caught = true;
    int fds[2];
    // Non-blocking, so the handler cannot stall on a full pipe and draining stops at an empty one.
    // Without a pipe, signals are still recorded but wake nobody.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wakeupRead = fds[0];
        g_wakeupWrite.store(fds[1]);
    }
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

bool EndSignalled()
{
    return g_signal.load() != 0;
}

int TakeEndSignal()
{
    // Reads and clears in one step, so a signal arriving in between is not lost.
    return g_signal.exchange(0);
}

int EndSignalWakeupFd()
{
    return g_wakeupRead;
}

void DrainEndSignalWakeups()
{
    char buffer[64];
    while (g_wakeupRead >= 0 && ::read(g_wakeupRead, buffer, sizeof buffer) > 0) {
    }
}

void EndByRecordedSignal()
{
    const int signal = TakeEndSignal();
    if (signal == 0)
        return;
    // With the default action restored, the raised signal ends the process, and its parent sees
    // which signal did so.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}
