// Switching between two states in a shown main window of many labels, and starting that
// window, with and without "ZOrder": 1,000 against 4,000 labels, side by side in one run.
// Each of the two states moves every label and, in the "zorder" kind, gives them another
// stacking order, so that every switch re-places and re-stacks all of them. A switch costs
// the state's replay plus the layout and drawing of the frame that follows it; the time
// the frame clock waits between frames is no part of it. The ratios show how a switch grows
// with the labels (4.00 is linear) and what the stacking order adds to it. Each start runs
// in a process of its own, which ends with the window still up. A last measure draws a few
// pixels again away from every label, as a blinking cursor asks. Run on a display:
//   scripts/with-xvfb build/bench/bench_state_switch [--counts <n,n>] [--rounds <r>] [--switches <s>]
//
// The same executable is one start when run as: bench_state_switch --sample <folder> <switches>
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
constexpr int TimeoutSeconds = 300;
// A switch whose frame does not come within this long counts without a frame.
constexpr auto FrameWait = std::chrono::milliseconds(500);

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The description: n labels on the main window and the states A and B, which place every
// label elsewhere; with "ZOrder", every label has a value in its own block and in both
// states, a different order in each.
std::string Description(int n, bool zorder)
{
    std::string text = "Wyvrax=V3.0\r\nDesigner=Bench\r\n";
    auto line = [&](const std::string& l) { text += l + "\r\n"; };
    for (const char* l : {"Object=MainDialog", "Width=720", "Height=540", "Bitmap=Graphics\\skin.bmp", "ILeft=100",
                          "ITop=100", "IRight=620", "IBottom=440", "Position=Upper Left", "NormalState=A", "end",
                          "Object=Web", "Left=12", "Top=40", "Width=696", "Height=488", "Startpage=about:blank", "end"})
        line(l);
    for (int k = 0; k < n; ++k) {
        for (const std::string& l : std::vector<std::string>{"Object=Label", "Name=L" + std::to_string(k), "Parent=Main Dialog", "Left=" + std::to_string(k % 300),
              "Top=" + std::to_string(k % 200), "Width=20", "Style=Custom Text", "Text=L" + std::to_string(k)})
            line(l);
        if (zorder)
            line("ZOrder=" + std::to_string(k * 37 % 1000));
        line("end");
    }
    for (int off : {0, 3}) {
        line("Object=State");
        line(off == 0 ? "Name=A" : "Name=B");
        for (int k = 0; k < n; ++k) {
            line("Object=Label");
            line("Name=L" + std::to_string(k));
            line("Top=" + std::to_string((k + off) % 200));
            line("Left=" + std::to_string((k * 7 + off) % 300));
            if (zorder)
                line("ZOrder=" + std::to_string((k * 37 + off) % 1000));
            line("end");
        }
        line("endState");
    }
    return text;
}

// The processor time of the calling thread, in seconds.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Adds up the frame clock's work: from the start of a frame until it has been drawn.
struct TFrameTimes {
    double Begun = 0;
    double Busy = 0;
    int Frames = 0;
};

void on_before_paint(GdkFrameClock*, gpointer data)
{
    static_cast<TFrameTimes*>(data)->Begun = ThreadSeconds();
}

void on_after_paint(GdkFrameClock*, gpointer data)
{
    auto* times = static_cast<TFrameTimes*>(data);
    times->Busy += ThreadSeconds() - times->Begun;
    ++times->Frames;
}

// Runs the main loop until one more frame has been drawn, or for a bounded time.
void WaitForFrame(const TFrameTimes& times)
{
    const int before = times.Frames;
    const auto until = Clock::now() + FrameWait;
    while (times.Frames == before && Clock::now() < until)
        g_main_context_iteration(nullptr, FALSE) || (g_usleep(200), true);
}

// One start of the window, then the switches; prints the start-up time and the median
// time of a switch, and ends the process with the window still up.
int RunSample(const std::string& folder, int switches)
{
    fab::BaseDir = folder + "/";
    bool drawn = false;
    const auto deadline = Clock::now() + std::chrono::seconds(TimeoutSeconds);
    const auto start = Clock::now();
    fab::TMainWindowOptions options;
    options.ExecutableName = "/opt/State Switch";
    options.MakeBrowser = [](const fab::TSettingsStore*) { return std::make_unique<fab::test::FakeWebBrowser>(); };
    auto main = std::make_unique<fab::TWXMainWindow>(std::move(options));
    g_signal_connect_after(main->WindowWidget, "draw", G_CALLBACK(fab::bench::MarkDrawn), &drawn);
    main->Show();
    while (!drawn && Clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    if (!drawn || !fab::bench::Drain(deadline))
        _exit(2);
    gdk_display_sync(gdk_display_get_default());
    if (!fab::bench::Drain(deadline))
        _exit(2);
    const double startup = Seconds(Clock::now() - start);

    TFrameTimes times;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(main->WindowWidget);
    g_signal_connect(clock, "before-paint", G_CALLBACK(on_before_paint), &times);
    g_signal_connect_after(clock, "after-paint", G_CALLBACK(on_after_paint), &times);
    std::vector<double> costs;
    std::vector<double> replays;
    // Two switches first, so that both states have been applied once.
    for (int i = -2; i < switches; ++i) {
        const double busyBefore = times.Busy;
        const double t0 = ThreadSeconds();
        main->SetState(i % 2 == 0 ? "B" : "A");
        const double replay = ThreadSeconds() - t0;
        WaitForFrame(times);
        if (i >= 0) {
            costs.push_back(replay + times.Busy - busyBefore);
            replays.push_back(replay);
        }
    }
    // A few pixels drawn again away from every label, as a blinking cursor or a web view's
    // frame elsewhere on the window asks.
    std::vector<double> redraws;
    for (int i = 0; i < switches; ++i) {
        const double busyBefore = times.Busy;
        gtk_widget_queue_draw_area(main->WindowWidget, 700, 520, 2, 2);
        WaitForFrame(times);
        redraws.push_back(times.Busy - busyBefore);
    }
    std::sort(costs.begin(), costs.end());
    std::sort(replays.begin(), replays.end());
    std::sort(redraws.begin(), redraws.end());
    std::printf("%.6f %.6f %.6f %.6f\n", startup, costs[costs.size() / 2], replays[replays.size() / 2],
                redraws[redraws.size() / 2]);
    std::fflush(stdout);
    _exit(0);
}

struct TSample {
    double Startup = 0;
    double Switch = 0;
    // The state's replay alone, without the frame that follows it.
    double Replay = 0;
    // A frame that draws a few pixels away from every label.
    double Redraw = 0;
};

std::optional<TSample> Measure(const std::string& self, const fab::test::ScratchDir& project, int switches)
{
    const auto out = fab::bench::SampleOutput({self, "--sample", project.path().string(), std::to_string(switches)});
    TSample sample;
    if (!out || std::sscanf(out->c_str(), "%lf %lf %lf %lf", &sample.Startup, &sample.Switch, &sample.Replay,
                             &sample.Redraw)
                   != 4)
        return std::nullopt;
    return sample;
}

}

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--sample") {
        if (!gtk_init_check(&argc, &argv))
            return 1;
        return RunSample(argv[2], std::max(1, std::atoi(argv[3])));
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bench_state_switch needs a display (run it through scripts/with-xvfb)\n");
        return 1;
    }
    std::vector<int> counts{1000, 4000};
    int rounds = 7;
    int switches = 40;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--counts")
            counts = ParseCounts(argv[i + 1]);
        else if (option == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--switches")
            switches = std::max(1, std::atoi(argv[i + 1]));
    }
    if (counts.size() != 2) {
        std::fprintf(stderr, "--counts takes two counts\n");
        return 1;
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe");
    struct TCase {
        int Count;
        bool ZOrder;
    };
    std::vector<TCase> cases;
    std::map<std::pair<int, bool>, std::unique_ptr<fab::test::ScratchDir>> projects;
    for (int n : counts) {
        for (bool zorder : {false, true}) {
            cases.push_back({n, zorder});
            auto dir = std::make_unique<fab::test::ScratchDir>();
            dir->write("Config.WYV", Description(n, zorder));
            dir->write("Graphics/skin.bmp", fab::test::SolidBmp(720, 540, 0x304878));
            projects[{n, zorder}] = std::move(dir);
        }
    }
    std::map<std::pair<int, bool>, std::vector<double>> startup, cost, replay, redraw;
    // Alternating, so that a slow phase of the machine touches every case alike.
    for (int round = 0; round < rounds; ++round) {
        for (const TCase& c : cases) {
            const auto sample = Measure(self, *projects[{c.Count, c.ZOrder}], switches);
            if (!sample) {
                std::fprintf(stderr, "%d labels%s: failed or not shown within %d s\n", c.Count,
                             c.ZOrder ? " with ZOrder" : "", TimeoutSeconds);
                return 1;
            }
            startup[{c.Count, c.ZOrder}].push_back(sample->Startup);
            cost[{c.Count, c.ZOrder}].push_back(sample->Switch);
            replay[{c.Count, c.ZOrder}].push_back(sample->Replay);
            redraw[{c.Count, c.ZOrder}].push_back(sample->Redraw);
        }
    }
    std::printf("state switch in a shown window (median of %d starts, each the median of %d switches)\n", rounds,
                switches);
    for (const TCase& c : cases)
        std::printf("  %5d labels %-12s start-up %7.3f s   switch %8.2f ms (the replay alone %8.2f ms)\n", c.Count,
                    c.ZOrder ? "with ZOrder" : "plain", Median(startup[{c.Count, c.ZOrder}]),
                    1000 * Median(cost[{c.Count, c.ZOrder}]), 1000 * Median(replay[{c.Count, c.ZOrder}]));
    const int small = counts.front();
    const int large = counts.back();
    // Each ratio is taken within a round, where the two starts ran one after the other, and
    // the median of the rounds is reported, so that a slow phase of the machine cancels out.
    using TTimes = std::map<std::pair<int, bool>, std::vector<double>>;
    auto ratio = [&](const TTimes& times, std::pair<int, bool> over, std::pair<int, bool> under) {
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round)
            ratios.push_back(times.at(over)[round] / times.at(under)[round]);
        return Median(ratios);
    };
    std::printf("  switch with ZOrder, %d / %d labels: %.2f (%.2f is linear)\n", large, small,
                ratio(cost, {large, true}, {small, true}), static_cast<double>(large) / small);
    std::printf("  switch with ZOrder / plain switch, %d labels: %.2f\n", large,
                ratio(cost, {large, true}, {large, false}));
    std::printf("  plain switch, %d / %d labels: %.2f (%.2f is linear)\n", large, small,
                ratio(cost, {large, false}, {small, false}), static_cast<double>(large) / small);
    std::printf("  start-up with ZOrder / plain start-up, %d labels: %.2f\n", large,
                ratio(startup, {large, true}, {large, false}));
    std::printf("  a few pixels drawn again away from the labels, %d / %d labels: %.2f (%.3f ms against %.3f ms)\n",
                large, small, ratio(redraw, {large, false}, {small, false}), 1000 * Median(redraw[{large, false}]),
                1000 * Median(redraw[{small, false}]));
    return 0;
}
