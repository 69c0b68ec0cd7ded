// Loaded into the program under test through LD_PRELOAD: the first window the program makes
// once the file FABRIKOR_STOP_WHEN_EXISTS names exists stops the process (SIGSTOP), so that a
// test can send a signal at that moment and let the program go on with SIGCONT.
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// The programs this one starts (web processes among them) run without the shim.
__attribute__((constructor)) void KeepToThisProcess()
{
    ::unsetenv("LD_PRELOAD");
}

}

extern "C" {

typedef struct _GtkWidget GtkWidget;

GtkWidget* gtk_window_new(int type)
{
    using Real = GtkWidget* (*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "gtk_window_new"));
    static bool stopped = false;
    const char* file = std::getenv("FABRIKOR_STOP_WHEN_EXISTS");
    struct stat st {};
    if (!stopped && file && ::stat(file, &st) == 0) {
        stopped = true;
        std::raise(SIGSTOP);
    }
    return real(type);
}

}
