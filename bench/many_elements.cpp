// Reading, placing and showing a description of many elements of one kind: 10,000 against
// 40,000 of each kind that has a control, measured side by side in one run. The time runs
// from the start of the main window's construction (reading the description, making every
// element) through the show handler (the normal state places every element) until the shown
// window has been drawn and nothing is pending; the ratio of the two counts shows how the
// cost grows with the elements (4.00 is linear). Each start runs in a process of its own,
// which ends without freeing the window, so that one start leaves nothing behind for the next
// and the time the platform takes to free many widgets is no part of it. Run on a display:
//   scripts/with-xvfb build/bench/bench_many_elements [--kind <kind>] [--counts <n,n,...>] [--rounds <r>]
//
// The same executable is one start when run as: bench_many_elements --sample <project folder>
//
// The web views are recording doubles: a real view is a web process of its own, which
// forty thousand of would not fit in memory; what grows with their number here is the
// engine's side (the elements, their widgets on the window, their placing).
#include "BenchSupport.h"
#include "engine/Elements.h"
#include "engine/MainWindow.h"
#include "platform/ProcessFolders.h"
#include "support/FakeWebBrowser.h"
#include "support/ScratchDir.h"
#include "support/SkinFixtureFiles.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using fab::bench::Median;
using fab::bench::ParseCounts;

using Clock = std::chrono::steady_clock;
constexpr int TimeoutSeconds = 600;

struct TKind {
    std::string Name;
    std::string Block;
    // The keys of one element's block after its name, for element i.
    std::function<std::vector<std::string>(int)> Keys;
};

std::string Number(int i)
{
    return std::to_string(i);
}

const std::vector<TKind>& Kinds()
{
    static const std::vector<TKind> kinds{
        {"label", "Label",
         [](int i) {
             return std::vector<std::string>{"Parent=Main Dialog", "Width=40", "Style=Custom Text", "Text=L" + Number(i)};
         }},
        {"button", "Button",
         [](int) {
             return std::vector<std::string>{"Parent=Main Dialog", "Mask=Graphics\\button.bmp", "Object=Action",
                                             "Target=Main Web", "Command=Refresh", "end"};
         }},
        {"edit", "Edit",
         [](int) {
             return std::vector<std::string>{"Parent=Main Dialog", "Width=60", "Height=16", "Style=Simple"};
         }},
        {"address bar", "Edit",
         [](int) {
             return std::vector<std::string>{"Parent=Main Dialog", "Width=60", "Height=16",
                                             "Style=Addressbar Main Web"};
         }},
        {"panel", "Panel",
         [](int) {
             return std::vector<std::string>{"Bitmap=Graphics\\panel.bmp", "Style=Free"};
         }},
        {"web view", "Toolweb",
         [](int) {
             return std::vector<std::string>{"Parent=Main Dialog", "Width=50", "Height=40"};
         }},
    };
    return kinds;
}

// The description: a main dialog, the main web view, n elements of the kind, and the normal
// state, which places every element.
std::string Description(const TKind& kind, int n)
{
    std::string text = "Wyvrax=V3.0\r\nDesigner=Bench\r\n";
    auto line = [&](const std::string& l) { text += l + "\r\n"; };
    for (const char* l : {"Object=MainDialog", "Width=720", "Height=540", "Bitmap=Graphics\\skin.bmp", "ILeft=100",
                          "ITop=100", "IRight=620", "IBottom=440", "Position=Upper Left", "NormalState=Normal", "end",
                          "Object=Web", "Left=12", "Top=40", "Width=696", "Height=488", "Startpage=about:blank", "end"})
        line(l);
    for (int i = 0; i < n; ++i) {
        line("Object=" + kind.Block);
        line("Name=E" + Number(i));
        line("Left=" + Number(i % 300));
        line("Top=" + Number(i % 200));
        for (const std::string& key : kind.Keys(i))
            line(key);
        line("end");
    }
    line("Object=State");
    line("Name=Normal");
    line("Object=MainDialog");
    line("Bitmap=Graphics\\skin.bmp");
    line("end");
    for (int i = 0; i < n; ++i) {
        line("Object=" + kind.Block);
        line("Name=E" + Number(i));
        line("Left=" + Number(i % 300 + 1));
        line("Top=" + Number(i % 200 + 1));
        line("end");
    }
    line("endState");
    return text;
}

// Makes every secondary web view with a recording double for its browser.
class TBenchFactory : public fab::TElementFactory {
public:
    std::unique_ptr<fab::TXToolWeb> MakeToolWeb(fab::TWXFabrikor& owner) override
    {
        return std::make_unique<fab::TXToolWeb>(owner, std::make_unique<fab::test::FakeWebBrowser>());
    }
};

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct TSample {
    double Wall = 0;
    double Cpu = 0;
    // The parts: reading (the constructor), the show call (the show handler and mapping),
    // the main loop until drawn and idle.
    double Read = 0;
    double Show = 0;
};

// One start of a main window on the project, in this process: prints the times and ends
// the process at once, with the window still up.
int RunSample(const std::string& folder)
{
    fab::BaseDir = folder + "/";
    bool drawn = false;
    const auto deadline = Clock::now() + std::chrono::seconds(TimeoutSeconds);
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    fab::TMainWindowOptions options;
    options.ExecutableName = "/opt/Many Elements";
    options.Factory = std::make_unique<TBenchFactory>();
    options.MakeBrowser = [](const fab::TSettingsStore*) { return std::make_unique<fab::test::FakeWebBrowser>(); };
    auto main = std::make_unique<fab::TWXMainWindow>(std::move(options));
    const auto read = Clock::now();
    g_signal_connect_after(main->WindowWidget, "draw", G_CALLBACK(fab::bench::MarkDrawn), &drawn);
    main->Show();
    const auto shown = Clock::now();
    while (!drawn && Clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    bool finished = drawn && fab::bench::Drain(deadline);
    gdk_display_sync(gdk_display_get_default());
    finished = finished && fab::bench::Drain(deadline);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuStart;
    if (!finished)
        _exit(2);
    std::printf("%.6f %.6f %.6f %.6f\n", wall, cpu, std::chrono::duration<double>(read - start).count(),
                std::chrono::duration<double>(shown - read).count());
    std::fflush(stdout);
    _exit(0);
}

// One start in a process of its own; nothing when it failed or did not finish in time.
std::optional<TSample> Measure(const std::string& self, const fab::test::ScratchDir& project)
{
    const auto out = fab::bench::SampleOutput({self, "--sample", project.path().string()});
    TSample sample;
    if (!out
        || std::sscanf(out->c_str(), "%lf %lf %lf %lf", &sample.Wall, &sample.Cpu, &sample.Read, &sample.Show) != 4)
        return std::nullopt;
    return sample;
}

std::unique_ptr<fab::test::ScratchDir> Project(const TKind& kind, int n)
{
    auto dir = std::make_unique<fab::test::ScratchDir>();
    dir->write("Config.WYV", Description(kind, n));
    dir->write("Graphics/skin.bmp", fab::test::SolidBmp(720, 540, 0x304878));
    dir->write("Graphics/button.bmp", fab::test::SolidBmp(16, 12, 0xC83020));
    dir->write("Graphics/panel.bmp", fab::test::SolidBmp(40, 30, 0x20A040));
    return dir;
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
        std::fprintf(stderr, "bench_many_elements needs a display (run it through scripts/with-xvfb)\n");
        return 1;
    }
    std::string only;
    std::vector<int> counts{10000, 40000};
    int rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--kind")
            only = argv[i + 1];
        else if (option == "--counts")
            counts = ParseCounts(argv[i + 1]);
        else if (option == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe");
    std::printf("reading, placing and showing n elements of one kind (median of %d; cpu is the program's own)\n",
                rounds);
    bool failed = false;
    for (const TKind& kind : Kinds()) {
        if (!only.empty() && kind.Name != only)
            continue;
        std::map<int, std::unique_ptr<fab::test::ScratchDir>> projects;
        for (int n : counts)
            projects[n] = Project(kind, n);
        std::map<int, std::vector<double>> wall, cpu, reading, showing;
        // Alternating, so that a slow phase of the machine touches every count alike.
        for (int round = 0; round < rounds && !failed; ++round) {
            for (int n : counts) {
                const auto sample = Measure(self, *projects[n]);
                if (!sample) {
                    std::fprintf(stderr, "%s x %d: failed or not shown within %d s\n", kind.Name.c_str(), n,
                                 TimeoutSeconds);
                    failed = true;
                    break;
                }
                wall[n].push_back(sample->Wall);
                cpu[n].push_back(sample->Cpu);
                reading[n].push_back(sample->Read);
                showing[n].push_back(sample->Show);
            }
        }
        if (failed)
            break;
        for (int n : counts)
            std::printf("  %-12s %6d: %8.3f s (cpu %8.3f s; reading %7.3f s, show handler %7.3f s)\n",
                        kind.Name.c_str(), n, Median(wall[n]), Median(cpu[n]), Median(reading[n]), Median(showing[n]));
        if (counts.size() >= 2) {
            const int small = counts.front();
            const int large = counts.back();
            std::printf("  %-12s %d / %d: %.2f (cpu %.2f; %.2f is linear)\n", kind.Name.c_str(), large, small,
                        Median(wall[large]) / Median(wall[small]), Median(cpu[large]) / Median(cpu[small]),
                        static_cast<double>(large) / small);
        }
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
