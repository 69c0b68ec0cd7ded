/*
 * Installs a copy of the program and its fixture, runs it as a child process and inspects its
 * windows over a separate X connection. The constructor spawns the child and starts an
 * asynchronous wait, whose callback sets the two flags that the other methods read. That callback
 * runs from the main loop, so an exit is noticed only while something spins the loop. The window
 * functions need just a process id: they filter the root window's children by the id each window
 * declares.
 */
#include "support/ProgramRun.h"

#include "support/DisplayCloser.h"
#include "support/GtkTestUtils.h"
#include "support/ScratchDir.h"
#include "support/TestFolders.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gio/gio.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace fab::test {

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

Display* TestDisplay()
{
    // Opened on first use and kept for the whole test run; a failed open is kept too, and
    // TopLevelsOf then finds no windows.
    static std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    return display.get();
}

// One property of a window as bytes of its format's items, or nothing.
std::optional<std::vector<long>> LongProperty(Display* display, Window window, const char* name)
{
    Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 64 items are read. A property that exists but is
    // empty gives an empty vector, not nothing, so callers check the size too.
    if (XGetWindowProperty(display, window, atom, 0, 64, False, AnyPropertyType, &type, &format, &count, &after, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<std::vector<long>> result;
    // Xlib hands over 32-bit items as C longs, even where a long has 64 bits, hence the cast to
    // long.
    if (format == 32)
        result = std::vector<long>(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    XFree(data);
    return result;
}

std::string WindowTitle(Display* display, Window window)
{
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom atom = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // 1024 units of 32 bits allow 4096 bytes of title. When this property is missing or of another
    // type, data stays null and the older WM_NAME is tried below.
    if (XGetWindowProperty(display, window, atom, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

bool IsDecorated(Display* display, Window window)
{
    // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status; flag 2 marks the
    // decorations as given.
    auto hints = LongProperty(display, window, "_MOTIF_WM_HINTS");
    if (!hints || hints->size() < 3)
        return true;
    // Hints of 2, 0, 0 mean undecorated; 0, 0, 0 leaves the decorations unspecified, which counts
    // as decorated.
    return !((*hints)[0] & 2) || (*hints)[2] != 0;
}

}

std::filesystem::path InstallProgram(const std::filesystem::path& folder, const std::string& exeName)
{
    const auto target = folder / exeName;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(BuildFolder() / "fabrikor", target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

void InstallFixture(const std::string& fixture, const std::filesystem::path& folder, const std::string& server)
{
    const auto source = SourceFolder() / "tests" / "fixtures" / fixture;
    std::filesystem::create_directories(folder);
    // The iterator gives a folder before its contents, so the target folder exists by the time its
    // files are written.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
        const auto relative = std::filesystem::relative(entry.path(), source);
        if (entry.is_directory()) {
            std::filesystem::create_directories(folder / relative);
            continue;
        }
        std::string bytes = ReadFileBytes(entry.path());
        // Only the description gets the server text; other files are copied byte for byte. An
        // empty server removes the placeholder.
        if (entry.path().filename() == "Config.WYV")
            ReplaceAll(bytes, "@SERVER@", server);
        std::ofstream(folder / relative, std::ios::binary) << bytes;
    }
}

ProgramRun::ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& environment)
    : m_stderrFile(program.parent_path() / ".stderr.txt")
{
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_SILENCE);
    for (const auto& [name, value] : environment)
        g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
    // The file lies beside the program and is truncated at each start, so a second run from the
    // same folder replaces the first one's output.
    g_subprocess_launcher_set_stderr_file_path(launcher, m_stderrFile.c_str());
    std::vector<const char*> argv{program.c_str()};
    for (const auto& arg : args)
        argv.push_back(arg.c_str());
    // The spawn call finds the end of the arguments by this null. The pointers borrow from program
    // and args, which outlive the call.
    argv.push_back(nullptr);
    GError* error = nullptr;
    m_process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!m_process) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot start " + program.string() + ": " + message);
    }
    m_pid = std::atoi(g_subprocess_get_identifier(m_process));
    m_cancel = g_cancellable_new();
    // The callback gets this object's address, so the object must stay in place until m_waitDone
    // is set.
    g_subprocess_wait_async(m_process, m_cancel, on_process_wait, this);
}

ProgramRun::~ProgramRun()
{
    if (!m_exited) {
        g_subprocess_force_exit(m_process);
        WaitExit(5000);
    }
    // The wait must have answered before this object goes, since it points at it.
    g_cancellable_cancel(m_cancel);
    SpinUntil([this] { return m_waitDone; }, 5000);
    g_object_unref(m_cancel);
    g_object_unref(m_process);
}

bool ProgramRun::WaitExit(int timeoutMs)
{
    SpinUntil([this] { return m_exited; }, timeoutMs);
    return m_exited;
}

void ProgramRun::on_process_wait(GObject* source, GAsyncResult* result, void* self)
{
    auto* run = static_cast<ProgramRun*>(self);
    GError* error = nullptr;
    const bool waited = g_subprocess_wait_finish(G_SUBPROCESS(source), result, &error);
    g_clear_error(&error);
    // A cancelled wait ends here with false: the program does not count as exited, but the
    // destructor may go on.
    run->m_exited = waited;
    run->m_waitDone = true;
}

int ProgramRun::ExitCode() const
{
    // Also -1 while the program runs or its end has not been noticed yet.
    if (!m_exited || !g_subprocess_get_if_exited(m_process))
        return -1;
    return g_subprocess_get_exit_status(m_process);
}

std::string ProgramRun::Stderr() const
{
    return ReadFileBytes(m_stderrFile);
}

void ProgramRun::Terminate()
{
    if (!m_exited)
        g_subprocess_send_signal(m_process, SIGTERM);
}

std::vector<XTopLevel> TopLevelsOf(int pid)
{
    std::vector<XTopLevel> result;
    Display* display = TestDisplay();
    if (!display)
        return result;
    XSync(display, False);
    Window root = DefaultRootWindow(display);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return result;
    // Children come in stacking order, bottom first, and so does the result. Windows that declare
    // no process id are skipped.
    for (unsigned int i = 0; i < count; ++i) {
        auto pids = LongProperty(display, children[i], "_NET_WM_PID");
        if (!pids || pids->empty() || (*pids)[0] != pid)
            continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes))
            continue;
        XTopLevel window;
        window.Id = children[i];
        window.Title = WindowTitle(display, children[i]);
        // Positions are relative to the parent, here the root, so they are screen coordinates.
        window.Left = attributes.x;
        window.Top = attributes.y;
        window.Width = attributes.width;
        window.Height = attributes.height;
        window.Viewable = attributes.map_state == IsViewable;
        window.Decorated = IsDecorated(display, children[i]);
        if (window.Viewable)
            result.push_back(window);
    }
    if (children)
        XFree(children);
    return result;
}

std::optional<XTopLevel> WaitForTopLevel(int pid, const std::string& title, int timeoutMs)
{
    std::optional<XTopLevel> found;
    SpinUntil(
        [&] {
            // The title must match exactly. Among several matches the last one, highest in the
            // stacking order, is kept.
            for (const auto& window : TopLevelsOf(pid)) {
                if (window.Title == title)
                    found = window;
            }
            return found.has_value();
        },
        timeoutMs);
    return found;
}

}
