#pragma once
// The real program in a test: a copy of the built executable beside a project in a scratch
// folder, started as a child process, and its top-level windows read back from the X server.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

typedef struct _GSubprocess GSubprocess;
typedef struct _GCancellable GCancellable;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;

namespace fab::test {

// The built program (FABRIKOR_BUILD_DIR/fabrikor) copied into the folder under that name.
std::filesystem::path InstallProgram(const std::filesystem::path& folder, const std::string& exeName);

// Writes a fixture project of tests/fixtures into the folder, replacing every "@SERVER@"
// in its description with the given text.
void InstallFixture(const std::string& fixture, const std::filesystem::path& folder, const std::string& server = {});

class ProgramRun {
public:
    // Starts the program with its arguments; extra variables are added to the environment.
    ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& args = {},
               const std::map<std::string, std::string>& environment = {});
    // Kills the program when it still runs.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Spins the main loop until the program has ended; false when the time ran out.
    bool WaitExit(int timeoutMs = 10000);
    bool Running() const { return !m_exited; }
    // The exit code of a program that ended by itself; -1 for one that a signal ended.
    int ExitCode() const;
    // Everything the program wrote to standard error so far.
    std::string Stderr() const;
    // Asks the program to end, as a session ending would (SIGTERM).
    void Terminate();
    int Pid() const { return m_pid; }

private:
    static void on_process_wait(GObject* source, GAsyncResult* result, void* self);

    GSubprocess* m_process = nullptr;
    GCancellable* m_cancel = nullptr;
    bool m_waitDone = false;
    std::filesystem::path m_stderrFile;
    int m_pid = 0;
    bool m_exited = false;
};

// A top-level window as the X server sees it.
struct XTopLevel {
    unsigned long Id = 0;
    std::string Title;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Decorated = true;
    bool Viewable = false;
};

// The viewable top-level windows of a process, read from the X server.
std::vector<XTopLevel> TopLevelsOf(int pid);
// Spins the main loop until the process shows a window of that title.
std::optional<XTopLevel> WaitForTopLevel(int pid, const std::string& title, int timeoutMs = 10000);

}
