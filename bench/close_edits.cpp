// Closing a shown main window that holds many remembered edits ("Registry Buffered"): 4,000
// of them against none, side by side in one run. The time is that of the close handler,
// which stores the text of every remembered edit; the settings file already holds a value
// for each of them, as after an earlier session. The saves are counted as the new settings
// files renamed into place. Each close runs in a process of its own, with settings of its
// own. Run on a display:
//   scripts/with-xvfb build/bench/bench_close_edits [--counts <n,n>] [--rounds <r>]
//
// The same executable is one close when run as: bench_close_edits --sample <folder>
#include "BenchSupport.h"
#include "engine/MainWindow.h"
#include "platform/ProcessFolders.h"
#include "platform/SettingsStore.h"
#include "support/FakeWebBrowser.h"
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
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

using fab::bench::Median;

using Clock = std::chrono::steady_clock;

std::string Description(int n)
{
    std::string text = "Wyvrax=V3.0\r\nDesigner=Bench\r\n";
    auto line = [&](const std::string& l) { text += l + "\r\n"; };
    for (const char* l : {"Object=MainDialog", "Width=720", "Height=540", "Bitmap=Graphics\\skin.bmp", "ILeft=100",
                          "ITop=100", "IRight=620", "IBottom=440", "Position=Upper Left", "end", "Object=Web",
                          "Left=12", "Top=40", "Width=696", "Height=488", "Startpage=about:blank", "end"})
        line(l);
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

// One close in a process of its own, with a settings folder that holds a value for every
// remembered edit.
std::optional<TSample> Measure(const std::string& self, const fab::test::ScratchDir& project, int n)
{
    fab::test::ScratchDir config;
    std::string ini = "[Values]\n";
    for (int k = 0; k < n; ++k)
        ini += "E" + std::to_string(k) + "=text of edit " + std::to_string(k) + "\n";
    config.write("Corvandel/bench_close_edits.ini", ini);
    const auto out
        = fab::bench::SampleOutput({self, "--sample", project.path().string()}, {{"XDG_CONFIG_HOME", config.path()}});
    TSample sample;
    if (!out || std::sscanf(out->c_str(), "%lf %d", &sample.Seconds, &sample.Saves) != 2)
        return std::nullopt;
    return sample;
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
    std::map<int, std::unique_ptr<fab::test::ScratchDir>> projects;
    for (int n : counts) {
        projects[n] = std::make_unique<fab::test::ScratchDir>();
        projects[n]->write("Config.WYV", Description(n));
        projects[n]->write("Graphics/skin.bmp", fab::test::SolidBmp(720, 540, 0x304878));
    }
    std::map<int, std::vector<double>> seconds;
    std::map<int, int> saves;
    for (int round = 0; round < rounds; ++round) {
        for (int n : counts) {
            const auto sample = Measure(self, *projects[n], n);
            if (!sample) {
                std::fprintf(stderr, "%d edits: the sample failed\n", n);
                return 1;
            }
            seconds[n].push_back(sample->Seconds);
            saves[n] = std::max(saves[n], sample->Saves);
        }
    }
    std::printf("closing a main window with remembered edits (median of %d)\n", rounds);
    for (int n : counts)
        std::printf("  %5d edits: %8.4f s, %d settings save%s\n", n, Median(seconds[n]), saves[n],
                    saves[n] == 1 ? "" : "s");
    std::printf("  %d edits against %d: %.4f s more\n", counts.back(), counts.front(),
                Median(seconds[counts.back()]) - Median(seconds[counts.front()]));
    return 0;
}
