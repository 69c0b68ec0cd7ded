// Start-up of the whole program, and the memory of all its processes (the program and its
// WebKit children) once its page is there, against a bare WebKitGTK window loading the same
// page, measured side by side in one run. Both load the page from a server on 127.0.0.1.
// Two cases:
// - a small skin project beside the program: the time runs from the start of the process to
//   the page's script reporting the load;
// - a single-file browser carrying a large project (pages, a skin, media in a nested
//   archive), packed by scripts/pack-project: the time runs from the start of the process
//   to the start page's request, which comes once the project is unpacked.
// Run on a display: scripts/with-xvfb build/bench/bench_startup
//
// The same executable is the bare window when started as: bench_startup --bare <address>
#include "BenchSupport.h"
#include "support/LocalHttpServer.h"
#include "support/SkinFixtureFiles.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using fab::bench::Median;
using fab::bench::FabrikorProgram;
using fab::bench::SpinFor;
using fab::bench::WriteFile;
using fab::bench::SpinUntil;
using fab::bench::RssKiB;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Rounds = 9;
constexpr int LoadTimeoutMs = 30000;
// Lets the web processes finish what they do after the load before memory is read.
constexpr int SettleMs = 1500;

// The bare window: one WebKitGTK view in a GTK window, loading one address.
int RunBareWindow(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 720, 540);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[2]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

int ParentOf(int pid)
{
    const std::vector<std::string> fields = fab::bench::StatFields(pid);
    return fields.size() > 1 ? std::atoi(fields[1].c_str()) : 0;
}

// The process and all its descendants.
std::vector<int> ProcessTree(int root)
{
    std::map<int, int> parents;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit))
            parents[std::stoi(name)] = ParentOf(std::stoi(name));
    }
    std::vector<int> tree = {root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : parents)
            if (parent == tree[i])
                tree.push_back(pid);
    return tree;
}

long TreeRssKiB(int root)
{
    long sum = 0;
    for (int pid : ProcessTree(root))
        sum += RssKiB(pid);
    return sum;
}

void KillTree(int root)
{
    const std::vector<int> tree = ProcessTree(root);
    for (int pid : tree)
        kill(pid, SIGKILL);
    waitpid(root, nullptr, 0);
}

struct Sample {
    double Seconds = 0;
    long MemoryKiB = 0;
};

struct Candidate {
    std::string Name;
    std::vector<std::string> Argv;
    std::string TempDir;  // the TMPDIR of the process, when set
};

// Starts the program and waits for the request of timedPath, which ends the time; then waits
// for its page to report the load, and reads its memory.
std::optional<Sample> Measure(const Candidate& c, fab::test::LocalHttpServer& server, const std::string& timedPath)
{
    std::vector<char*> argv;
    for (const auto& a : c.Argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    gchar** envp = g_get_environ();
    if (!c.TempDir.empty())
        envp = g_environ_setenv(envp, "TMPDIR", c.TempDir.c_str(), TRUE);
    const int timedBefore = server.RequestCount(timedPath);
    const int before = server.RequestCount("/loaded");
    GPid pid = 0;
    GError* error = nullptr;
    const auto start = Clock::now();
    const bool spawned = g_spawn_async(nullptr, argv.data(), envp,
                                       static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL),
                                       nullptr, nullptr, &pid, &error);
    g_strfreev(envp);
    if (!spawned) {
        std::fprintf(stderr, "%s: cannot start: %s\n", c.Name.c_str(), error->message);
        g_error_free(error);
        return std::nullopt;
    }
    bool loaded = SpinUntil([&] { return server.RequestCount(timedPath) > timedBefore; }, LoadTimeoutMs);
    Sample sample;
    sample.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    loaded = loaded && SpinUntil([&] { return server.RequestCount("/loaded") > before; }, LoadTimeoutMs);
    if (loaded) {
        SpinFor(SettleMs);
        sample.MemoryKiB = TreeRssKiB(pid);
    }
    KillTree(pid);
    g_spawn_close_pid(pid);
    // A program killed this way leaves its unpacked project behind: the next start should
    // not find the disk busy writing back the last one's.
    if (!c.TempDir.empty())
        for (const auto& entry : fs::directory_iterator(c.TempDir))
            fs::remove_all(entry.path());
    if (!loaded) {
        std::fprintf(stderr, "%s: the page did not load within %d ms\n", c.Name.c_str(), LoadTimeoutMs);
        return std::nullopt;
    }
    return sample;
}

// A skin of the given size: a frame around the page, magenta corners cut away.
std::string SkinBmp(int W, int H)
{
    return fab::test::SkinBmp(W, H, [=](int x, int y) {
        const bool corner = (x < 12 || x >= W - 12) && (y < 12 || y >= H - 12);
        return corner ? 0xFF00FFu : 0x304878u + static_cast<uint32_t>((x + y) & 0x1F);
    });
}

// A skin project of one window of the given size, its web view showing the start page.
void WriteProject(const fs::path& folder, int width, int height, const std::string& page)
{
    const auto n = [](int v) { return std::to_string(v); };
    const std::string description = "Wyvrax=V3.0\r\n"
                                    "Object=MainDialog\r\nWidth=" + n(width) + "\r\nHeight=" + n(height)
        + "\r\nBitmap=Graphics\\skin.bmp\r\n"
          "ILeft=" + n(width / 7) + "\r\nITop=" + n(height / 5) + "\r\nIRight=" + n(width - width / 7)
        + "\r\nIBottom=" + n(height - height / 5) + "\r\n"
          "InvisibleColor=$FF00FF\r\nPosition=Upper Left\r\nNormalState=Normal\r\nend\r\n"
          "Object=Web\r\nLeft=12\r\nTop=40\r\nWidth=" + n(width - 24) + "\r\nHeight=" + n(height - 52)
        + "\r\nStartpage=" + page + "\r\nend\r\n"
          "Object=State\r\nName=Normal\r\nObject=MainDialog\r\nBitmap=Graphics\\skin.bmp\r\nend\r\nendState\r\n";
    WriteFile(folder / "Config.WYV", description);
    WriteFile(folder / "Graphics" / "skin.bmp", SkinBmp(width, height));
}

// The program beside a small skin project whose start page is the server's page.
fs::path InstallProject(const fs::path& folder, const fs::path& program, const std::string& page)
{
    WriteProject(folder, 720, 540, page);
    const fs::path copy = folder / "Startup Bench";
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    return copy;
}

// About 4 MiB of plain text, different for each seed.
std::string TextPage(std::uint32_t seed)
{
    static const char* const words[] = { "skin ", "button ", "page ", "state ", "window ", "web ", "sound ", "\n" };
    std::string text = "<html><body><pre>\n";
    while (text.size() < (4u << 20)) {
        seed = seed * 1103515245u + 12345u;
        text += words[seed >> 16 & 7];
        text += static_cast<char>('a' + (seed >> 8) % 26);
    }
    return text + "</pre></body></html>\n";
}

// 10 MiB of bytes that barely compress.
std::string RandomBytes(std::uint64_t seed)
{
    std::string bytes(10u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        for (int b = 0; b < 8; ++b)
            bytes[i + static_cast<std::size_t>(b)] = static_cast<char>(seed >> (8 * b));
    }
    return bytes;
}

// A single-file browser carrying a large project: a 400 x 300 skin, four text pages and three
// media files, which pack-project puts into a nested archive.
std::optional<fs::path> PackLargeProject(const fs::path& folder, const fs::path& program, const std::string& page)
{
    const fs::path project = folder / "large";
    WriteProject(project, 400, 300, page);
    for (int i = 1; i <= 4; ++i)
        WriteFile(project / "Additional" / ("page" + std::to_string(i) + ".html"), TextPage(static_cast<std::uint32_t>(i)));
    for (int i = 1; i <= 3; ++i)
        WriteFile(project / "Additional" / "media" / ("clip" + std::to_string(i) + ".bin"), RandomBytes(0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(i)));
    const fs::path packed = folder / "Large Bench";
    const std::string command = std::string("'") + FABRIKOR_PACK_SCRIPT + "' '" + project.string() + "' '" + packed.string()
        + "' '" + program.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "pack-project failed\n");
        return std::nullopt;
    }
    std::fprintf(stderr, "large project: %.1f MiB packed\n", static_cast<double>(fs::file_size(packed) - fs::file_size(program)) / (1 << 20));
    return packed;
}

}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--bare")
        return RunBareWindow(argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bench_startup needs a display (run it through scripts/with-xvfb)\n");
        return 1;
    }
    const fs::path program = FabrikorProgram(argv[0]);
    if (!fs::exists(program)) {
        std::fprintf(stderr, "no program at %s (build the target fabrikor)\n", program.c_str());
        return 1;
    }
    fab::test::LocalHttpServer server;
    const std::string loadReport = "<script>addEventListener('load', () => fetch('/loaded'));</script></body></html>";
    server.AddPage("/page.html",
                   "<html><head><title>Bench</title></head><body><h1>Start-up</h1><p>A page of text.</p>" + loadReport);
    server.AddPage("/large.html",
                   "<html><head><title>Large</title></head><body><h1>Start-up</h1><p>A large project.</p>" + loadReport);
    server.AddPage("/loaded", "ok", "text/plain");

    char pattern[] = "/tmp/bench-startup.XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path folder = pattern;
    fs::create_directory(folder / "tmp");
    const fs::path installed = InstallProject(folder / "project", program, server.Url("/page.html"));
    const auto packed = PackLargeProject(folder, program, server.Url("/large.html"));
    if (!packed) {
        fs::remove_all(folder);
        return 1;
    }
    const std::string self = fs::canonical("/proc/self/exe");

    struct Case {
        const char* Title;
        Candidate Ours;
        Candidate Bare;
        std::string TimedPath;
        std::vector<double> OurTimes, BareTimes, OurMemory, BareMemory;
    };
    Case cases[] = {
        { "small project beside the program: start-up to the first page loaded",
          { "fabrikor", { installed.string() }, {} },
          { "bare WebKitGTK window", { self, "--bare", server.Url("/page.html") }, {} }, "/loaded", {}, {}, {}, {} },
        { "single-file browser with a large project: start-up to the start page's request",
          { "fabrikor, single file", { packed->string() }, (folder / "tmp").string() },
          { "bare WebKitGTK window", { self, "--bare", server.Url("/large.html") }, {} }, "/large.html", {}, {}, {}, {} },
    };

    // Alternating, so that a slow phase of the machine touches both alike.
    for (int round = 0; round < Rounds; ++round) {
        for (Case& c : cases) {
            for (const Candidate* candidate : { &c.Bare, &c.Ours }) {
                auto sample = Measure(*candidate, server, c.TimedPath);
                if (!sample) {
                    fs::remove_all(folder);
                    return 1;
                }
                const bool ours = candidate == &c.Ours;
                (ours ? c.OurTimes : c.BareTimes).push_back(sample->Seconds);
                (ours ? c.OurMemory : c.BareMemory).push_back(static_cast<double>(sample->MemoryKiB));
            }
        }
    }
    fs::remove_all(folder);

    for (const Case& c : cases) {
        const double ot = Median(c.OurTimes), bt = Median(c.BareTimes);
        // Each round's two starts ran one after the other: the median of their ratios lets a
        // slow phase of the machine cancel out.
        std::vector<double> ratios;
        for (size_t round = 0; round < c.OurTimes.size(); ++round)
            ratios.push_back(c.OurTimes[round] / c.BareTimes[round]);
        const double om = Median(c.OurMemory) / 1024.0, bm = Median(c.BareMemory) / 1024.0;
        std::printf("%s (median of %d)\n", c.Title, Rounds);
        std::printf("  %-24s %8.3f s\n", c.Ours.Name.c_str(), ot);
        std::printf("  %-24s %8.3f s\n", c.Bare.Name.c_str(), bt);
        std::printf("  ratio fabrikor / bare: %.2f (median of the rounds' ratios %.2f)\n", ot / bt, Median(ratios));
        std::printf("memory of all processes after the load (sum of RSS, median of %d)\n", Rounds);
        std::printf("  %-24s %8.1f MB\n", c.Ours.Name.c_str(), om);
        std::printf("  %-24s %8.1f MB\n", c.Bare.Name.c_str(), bm);
        std::printf("  ratio fabrikor / bare: %.2f\n", om / bm);
    }
    return 0;
}
