// Start-up of the whole program to its first page loaded, and the memory of all its processes
// (the program and its WebKit children) once the page is there, against a bare WebKitGTK
// window loading the same page, measured side by side in one run. Both load the page from a
// server on 127.0.0.1, whose script reports the load back; the time runs from the start of
// the process to that report. Run on a display: scripts/with-xvfb build/bench/bench_startup
//
// The same executable is the bare window when started as: bench_startup --bare <address>
#include "support/LocalHttpServer.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Rounds = 5;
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

void SpinFor(int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
}

bool SpinUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(200);
    }
    return true;
}

// Resident memory of a process in KiB, from /proc; 0 when it is gone.
long RssKiB(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

int ParentOf(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may hold blanks; the fields follow its end.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    int parent = 0;
    rest >> state >> parent;
    return parent;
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
    std::string WorkingDir;
};

// Starts the program, waits for its page to report the load, then reads its memory.
std::optional<Sample> Measure(const Candidate& c, fab::test::LocalHttpServer& server)
{
    std::vector<char*> argv;
    for (const auto& a : c.Argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int before = server.RequestCount("/loaded");
    GPid pid = 0;
    GError* error = nullptr;
    const auto start = Clock::now();
    if (!g_spawn_async(c.WorkingDir.empty() ? nullptr : c.WorkingDir.c_str(), argv.data(), nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                       nullptr, &pid, &error)) {
        std::fprintf(stderr, "%s: cannot start: %s\n", c.Name.c_str(), error->message);
        g_error_free(error);
        return std::nullopt;
    }
    const bool loaded = SpinUntil([&] { return server.RequestCount("/loaded") > before; }, LoadTimeoutMs);
    Sample sample;
    sample.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (loaded) {
        SpinFor(SettleMs);
        sample.MemoryKiB = TreeRssKiB(pid);
    }
    KillTree(pid);
    g_spawn_close_pid(pid);
    if (!loaded) {
        std::fprintf(stderr, "%s: the page did not load within %d ms\n", c.Name.c_str(), LoadTimeoutMs);
        return std::nullopt;
    }
    return sample;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A 720 x 540 skin: a frame around the page, magenta corners cut away.
std::string SkinBmp()
{
    constexpr int W = 720, H = 540;
    auto put = [](std::string& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const int stride = (W * 3 + 3) & ~3;
    std::string out = "BM";
    put(out, 54 + stride * H, 4);
    put(out, 0, 4);
    put(out, 54, 4);
    put(out, 40, 4);
    put(out, W, 4);
    put(out, H, 4);
    put(out, 1, 2);
    put(out, 24, 2);
    for (int i = 0; i < 6; ++i)
        put(out, 0, 4);
    for (int y = H - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < W; ++x) {
            const bool corner = (x < 12 || x >= W - 12) && (y < 12 || y >= H - 12);
            put(row, corner ? 0xFF00FFu : 0x304878u + static_cast<uint32_t>((x + y) & 0x1F), 3);
        }
        row.resize(static_cast<size_t>(stride), '\0');
        out += row;
    }
    return out;
}

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The program beside a small skin project whose start page is the server's page.
fs::path InstallProject(const fs::path& folder, const fs::path& program, const std::string& page)
{
    const std::string description = "Wyvrax=V3.0\r\n"
                                    "Object=MainDialog\r\nWidth=720\r\nHeight=540\r\nBitmap=Graphics\\skin.bmp\r\n"
                                    "ILeft=100\r\nITop=100\r\nIRight=620\r\nIBottom=440\r\n"
                                    "InvisibleColor=$FF00FF\r\nPosition=Upper Left\r\nNormalState=Normal\r\nend\r\n"
                                    "Object=Web\r\nLeft=12\r\nTop=40\r\nWidth=696\r\nHeight=488\r\nStartpage="
        + page + "\r\nend\r\n"
                 "Object=State\r\nName=Normal\r\nObject=MainDialog\r\nBitmap=Graphics\\skin.bmp\r\nend\r\nendState\r\n";
    WriteFile(folder / "Config.WYV", description);
    WriteFile(folder / "Graphics" / "skin.bmp", SkinBmp());
    const fs::path copy = folder / "Startup Bench";
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    return copy;
}

fs::path FabrikorProgram(const char* self)
{
    if (const char* dir = std::getenv("FABRIKOR_BUILD_DIR"))
        return fs::path(dir) / "fabrikor";
    return fs::canonical(fs::path(self)).parent_path().parent_path() / "fabrikor";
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
    server.AddPage("/page.html",
                   "<html><head><title>Bench</title></head><body><h1>Start-up</h1><p>A page of text.</p>"
                   "<script>addEventListener('load', () => fetch('/loaded'));</script></body></html>");
    server.AddPage("/loaded", "ok", "text/plain");
    const std::string page = server.Url("/page.html");

    char pattern[] = "/tmp/bench-startup.XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path folder = pattern;
    const fs::path installed = InstallProject(folder / "project", program, page);
    const std::string self = fs::canonical("/proc/self/exe");
    const Candidate skinned{"fabrikor", {installed.string()}, {}};
    const Candidate bare{"bare WebKitGTK window", {self, "--bare", page}, {}};

    // Alternating, so that a slow phase of the machine touches both alike.
    std::vector<double> skinnedTimes, bareTimes, skinnedMemory, bareMemory;
    for (int round = 0; round < Rounds; ++round) {
        for (const Candidate* c : {&bare, &skinned}) {
            auto sample = Measure(*c, server);
            if (!sample) {
                fs::remove_all(folder);
                return 1;
            }
            (c == &skinned ? skinnedTimes : bareTimes).push_back(sample->Seconds);
            (c == &skinned ? skinnedMemory : bareMemory).push_back(static_cast<double>(sample->MemoryKiB));
        }
    }
    fs::remove_all(folder);

    const double st = Median(skinnedTimes), bt = Median(bareTimes);
    const double sm = Median(skinnedMemory) / 1024.0, bm = Median(bareMemory) / 1024.0;
    std::printf("start-up to the first page loaded (median of %d)\n", Rounds);
    std::printf("  %-24s %8.3f s\n", skinned.Name.c_str(), st);
    std::printf("  %-24s %8.3f s\n", bare.Name.c_str(), bt);
    std::printf("  ratio fabrikor / bare: %.2f\n", st / bt);
    std::printf("memory of all processes after the load (sum of RSS, median of %d)\n", Rounds);
    std::printf("  %-24s %8.1f MB\n", skinned.Name.c_str(), sm);
    std::printf("  %-24s %8.1f MB\n", bare.Name.c_str(), bm);
    std::printf("  ratio fabrikor / bare: %.2f\n", sm / bm);
    return 0;
}
