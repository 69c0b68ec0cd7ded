// Closing a main window that holds many remembered edits ("Registry Buffered"): 4,000 of
// them against none, side by side in one run, measured two ways:
// - the close handler of a shown main window, which stores the text of every remembered
//   edit; the settings file already holds a value for each of them, as after an earlier
//   session. The saves are counted as the new settings files renamed into place;
// - the whole program, ended by SIGTERM as a session ends it, once its page has loaded and
//   it has gone idle: from the signal to the exit of its process, which takes in the saves,
//   every element's clean-up and the process's own end.
// Each close runs in a process of its own, with settings of its own. Run on a display:
//   scripts/with-xvfb build/bench/bench_close_edits [--counts <n,n>] [--rounds <r>]
//
// The same executable is one close when run as: bench_close_edits --sample <folder>
#include "BenchSupport.h"
#include "engine/MainWindow.h"
#include "platform/ProcessFolders.h"
#include "platform/SettingsStore.h"
#include "support/FakeWebBrowser.h"
#include "support/LocalHttpServer.h"
#include "support/ScratchDir.h"
#include "support/SkinFixtureFiles.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using fab::bench::Median;

using Clock = std::chrono::steady_clock;

std::string Description(int n, const std::string& startPage)
{
    std::string text = "Wyvrax=V3.0\r\nDesigner=Bench\r\n";
    auto line = [&](const std::string& l) { text += l + "\r\n"; };
    for (const char* l : {"Object=MainDialog", "Width=720", "Height=540", "Bitmap=Graphics\\skin.bmp", "ILeft=100",
                          "ITop=100", "IRight=620", "IBottom=440", "Position=Upper Left", "end", "Object=Web",
                          "Left=12", "Top=40", "Width=696", "Height=488"})
        line(l);
    line("Startpage=" + startPage);
    line("end");
    for (int k = 0; k < n; ++k) {
        for (const std::string& l : std::vector<std::string>{
                 "Object=Edit", "Name=E" + std::to_string(k), "Parent=Main Dialog", "Left=" + std::to_string(k % 300),
                 "Top=" + std::to_string(k % 200), "Width=40", "Height=16", "Style=Registry Buffered", "end"})
            line(l);
    }
    return text;
}

// Counts the files renamed into the folder under that name from now on.
class TSaveCounter {
public:
    TSaveCounter(const std::string& folder, std::string name)
        : m_fd(inotify_init1(IN_NONBLOCK))
        , m_name(std::move(name))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~TSaveCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Saves()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t length = 0;
        while ((length = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + length;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                if ((event->mask & IN_MOVED_TO) && event->len && m_name == event->name)
                    ++m_saves;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return m_saves;
    }

private:
    int m_fd;
    std::string m_name;
    int m_saves = 0;
};

int RunSample(const std::string& folder)
{
    fab::BaseDir = folder + "/";
    const fab::TSettingsStore settings = fab::TSettingsStore::ForProgram();
    fab::TMainWindowOptions options;
    options.ExecutableName = "/opt/Close Edits";
    options.MakeBrowser = [](const fab::TSettingsStore*) { return std::make_unique<fab::test::FakeWebBrowser>(); };
    auto main = std::make_unique<fab::TWXMainWindow>(std::move(options));
    main->OnTerminate = [] {};
    bool drawn = false;
    g_signal_connect_after(main->WindowWidget, "draw", G_CALLBACK(fab::bench::MarkDrawn), &drawn);
    main->Show();
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (!drawn && Clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
    if (!drawn)
        _exit(2);
    const std::filesystem::path file(settings.FileName());
    TSaveCounter counter(file.parent_path().string(), file.filename().string());
    const auto start = Clock::now();
    main->Close();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.6f %d\n", seconds, counter.Saves());
    std::fflush(stdout);
    _exit(0);
}

struct TSample {
    double Seconds = 0;
    int Saves = 0;
};

// A settings folder that holds a value for every remembered edit, for the program of that
// file name.
void WriteRememberedValues(const fab::test::ScratchDir& config, const std::string& program, int n)
{
    std::string ini = "[Values]\n";
    for (int k = 0; k < n; ++k)
        ini += "E" + std::to_string(k) + "=text of edit " + std::to_string(k) + "\n";
    config.write("Corvandel/" + program + ".ini", ini);
}

// One close in a process of its own.
std::optional<TSample> Measure(const std::string& self, const fab::test::ScratchDir& project, int n)
{
    fab::test::ScratchDir config;
    WriteRememberedValues(config, "bench_close_edits", n);
    const auto out
        = fab::bench::SampleOutput({self, "--sample", project.path().string()}, {{"XDG_CONFIG_HOME", config.path()}});
    TSample sample;
    if (!out || std::sscanf(out->c_str(), "%lf %d", &sample.Seconds, &sample.Saves) != 2)
        return std::nullopt;
    return sample;
}

// The processor time a process has used so far, in clock ticks; -1 when it is gone.
long CpuTicks(int pid)
{
    // User and system time are the 14th and 15th fields; the list begins at the 3rd.
    const std::vector<std::string> fields = fab::bench::StatFields(pid);
    if (fields.size() < 13)
        return -1;
    return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
}

// Waits until the process has used no processor time for a while: its first frame is drawn
// and nothing of the start-up is left to do.
bool WaitUntilIdle(int pid)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    long last = CpuTicks(pid);
    int quiet = 0;
    while (quiet < 3) {
        if (Clock::now() > deadline || last < 0)
            return false;
        fab::bench::SpinFor(150);
        const long now = CpuTicks(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    return true;
}

constexpr const char* ProgramName = "Close Bench";

// The whole program beside its project, ended by SIGTERM once its page has loaded and it has
// gone idle: the time from the signal to the exit of its process.
std::optional<TSample> MeasureEnd(const fab::test::ScratchDir& project, int n, fab::test::LocalHttpServer& server)
{
    fab::test::ScratchDir config;
    WriteRememberedValues(config, ProgramName, n);
    std::string program = (project.path() / ProgramName).string();
    std::vector<char*> argv{program.data(), nullptr};
    gchar** env = g_environ_setenv(g_get_environ(), "XDG_CONFIG_HOME", config.path().c_str(), TRUE);
    const int before = server.RequestCount("/loaded");
    GPid pid = 0;
    const bool started = g_spawn_async(nullptr, argv.data(), env,
                                       static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL
                                                                | G_SPAWN_STDERR_TO_DEV_NULL),
                                       nullptr, nullptr, &pid, nullptr);
    g_strfreev(env);
    if (!started)
        return std::nullopt;
    const bool ready = fab::bench::SpinUntil([&] { return server.RequestCount("/loaded") > before; }, 60000)
        && WaitUntilIdle(pid);
    TSaveCounter counter((config.path() / "Corvandel").string(), std::string(ProgramName) + ".ini");
    const auto start = Clock::now();
    kill(pid, ready ? SIGTERM : SIGKILL);
    // A program that does not end within a minute is stopped, and the sample fails.
    int status = 0;
    bool ended = false;
    while (!ended && Clock::now() - start < std::chrono::seconds(60)) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            g_usleep(200);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    g_spawn_close_pid(pid);
    if (!ready || !ended || !WIFEXITED(status))
        return std::nullopt;
    TSample sample{seconds, counter.Saves()};
    return sample;
}

void Report(const char* title, const std::vector<int>& counts, std::map<int, std::vector<TSample>>& samples)
{
    std::map<int, double> medians;
    std::printf("%s (median of %zu)\n", title, samples[counts.front()].size());
    for (int n : counts) {
        std::vector<double> seconds;
        int saves = 0;
        for (const TSample& sample : samples[n]) {
            seconds.push_back(sample.Seconds);
            saves = std::max(saves, sample.Saves);
        }
        medians[n] = Median(seconds);
        std::printf("  %5d edits: %8.4f s, %d settings save%s\n", n, medians[n], saves, saves == 1 ? "" : "s");
    }
    std::printf("  %d edits against %d: %.4f s more\n", counts.back(), counts.front(),
                medians[counts.back()] - medians[counts.front()]);
}

}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--sample") {
        if (!gtk_init_check(&argc, &argv))
            return 1;
        return RunSample(argv[2]);
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bench_close_edits needs a display (run it through scripts/with-xvfb)\n");
        return 1;
    }
    std::vector<int> counts{0, 4000};
    int rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--counts") {
            const std::string text = argv[i + 1];
            const size_t comma = text.find(',');
            counts = {std::atoi(text.substr(0, comma).c_str()),
                      comma == std::string::npos ? 0 : std::atoi(text.substr(comma + 1).c_str())};
        } else if (option == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe");
    const std::filesystem::path program = fab::bench::FabrikorProgram(argv[0]);
    if (!std::filesystem::exists(program)) {
        std::fprintf(stderr, "no program at %s (build the target fabrikor)\n", program.c_str());
        return 1;
    }
    fab::test::LocalHttpServer server;
    server.AddPage("/page.html", "<html><body><p>Closing.</p>"
                                 "<script>addEventListener('load', () => fetch('/loaded'));</script></body></html>");
    server.AddPage("/loaded", "ok", "text/plain");
    // One project for each count, with a copy of the program beside it; the close handler's
    // sample has a browser double, which loads no start page.
    std::map<int, std::unique_ptr<fab::test::ScratchDir>> projects;
    for (int n : counts) {
        projects[n] = std::make_unique<fab::test::ScratchDir>();
        projects[n]->write("Config.WYV", Description(n, server.Url("/page.html")));
        projects[n]->write("Graphics/skin.bmp", fab::test::SolidBmp(720, 540, 0x304878));
        std::filesystem::copy_file(program, projects[n]->path() / ProgramName);
        std::filesystem::permissions(projects[n]->path() / ProgramName, std::filesystem::perms::owner_all);
    }
    std::map<int, std::vector<TSample>> closes;
    std::map<int, std::vector<TSample>> ends;
    for (int round = 0; round < rounds; ++round) {
        for (int n : counts) {
            const auto close = Measure(self, *projects[n], n);
            const auto end = MeasureEnd(*projects[n], n, server);
            if (!close || !end) {
                std::fprintf(stderr, "%d edits: the %s failed\n", n, close ? "whole program" : "sample");
                return 1;
            }
            closes[n].push_back(*close);
            ends[n].push_back(*end);
        }
    }
    Report("closing a main window with remembered edits", counts, closes);
    Report("ending the whole program by SIGTERM, from the signal to its exit", counts, ends);
    return 0;
}
