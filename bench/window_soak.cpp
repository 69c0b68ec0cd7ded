// A soak of windows that a page opens and closes in turn, as a kiosk left on a site with
// pop-ups sees them: the program with "NewWindow=Allow" against a bare WebKitGTK window that
// opens and closes the same windows, measured side by side in one run. The page opens a window,
// the window closes itself, the page opens the next; the memory of the program's own process
// (where the windows live) is read after a warm-up and again after the soak, and the growth is
// given per 100 windows. Both load their pages from a server on 127.0.0.1.
// Run on a display: scripts/with-xvfb build/bench/bench_window_soak [windows]
//
// The same executable is the bare window when started as: bench_window_soak --bare <address>
#include "BenchSupport.h"
#include "support/LocalHttpServer.h"
#include "support/SkinFixtureFiles.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using fab::bench::FabrikorProgram;
using fab::bench::SpinFor;
using fab::bench::WriteFile;
using fab::bench::SpinUntil;
using fab::bench::RssKiB;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int WarmUpWindows = 20;
constexpr int DefaultWindows = 200;
constexpr int SoakTimeoutMs = 300000;
// Lets the processes finish what they do after the last window before memory is read.
constexpr int SettleMs = 2000;

// The bare window: a view whose page's new windows are views in windows of their own, each
// destroyed when its page closes it.
GtkWidget* OnBareCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer);

void OnBareClose(WebKitWebView* view, gpointer)
{
    gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

void OnBareReadyToShow(WebKitWebView* view, gpointer)
{
    gtk_widget_show_all(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

GtkWidget* OnBareCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    GtkWidget* child = webkit_web_view_new_with_related_view(view);
    gtk_container_add(GTK_CONTAINER(window), child);
    g_signal_connect(child, "create", G_CALLBACK(OnBareCreate), nullptr);
    g_signal_connect(child, "close", G_CALLBACK(OnBareClose), nullptr);
    g_signal_connect(child, "ready-to-show", G_CALLBACK(OnBareReadyToShow), nullptr);
    return child;
}

int RunBareWindow(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    GtkWidget* view = webkit_web_view_new();
    webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                                  TRUE);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "create", G_CALLBACK(OnBareCreate), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[2]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

struct Candidate {
    std::string Name;
    std::vector<std::string> Argv;
};

struct Sample {
    long WarmKiB = 0;
    long SoakedKiB = 0;
    double Seconds = 0;
    int Windows = 0;
};

// Starts the candidate, reads its memory once the page reports the warm-up done and again once
// it reports the last window closed, and ends it.
std::optional<Sample> Measure(const Candidate& c, fab::test::LocalHttpServer& server)
{
    std::vector<char*> argv;
    for (const auto& a : c.Argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int warmBefore = server.RequestCount("/warm");
    const int doneBefore = server.RequestCount("/done");
    GPid pid = 0;
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                       nullptr, &pid, &error)) {
        std::fprintf(stderr, "%s: cannot start: %s\n", c.Name.c_str(), error->message);
        g_error_free(error);
        return std::nullopt;
    }
    Sample sample;
    const size_t requestsBefore = server.Requests().size();
    bool ok = SpinUntil([&] { return server.RequestCount("/warm") > warmBefore; }, SoakTimeoutMs);
    if (ok) {
        SpinFor(SettleMs);
        sample.WarmKiB = RssKiB(pid);
    }
    const auto start = Clock::now();
    ok = ok && SpinUntil([&] { return server.RequestCount("/done") > doneBefore; }, SoakTimeoutMs);
    sample.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (ok) {
        SpinFor(SettleMs);
        sample.SoakedKiB = RssKiB(pid);
    }
    for (size_t i = requestsBefore; i < server.Requests().size(); ++i)
        if (server.Requests()[i].rfind("/child.html", 0) == 0)
            ++sample.Windows;
    kill(pid, SIGTERM);
    if (!SpinUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 10000)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    g_spawn_close_pid(pid);
    if (!ok) {
        std::fprintf(stderr, "%s: the windows did not all open and close within %d ms\n", c.Name.c_str(), SoakTimeoutMs);
        return std::nullopt;
    }
    return sample;
}

// A skin project whose main web view lets pages open further main windows, with an address
// bar and a title label on the skin, as a kiosk project has them.
fs::path InstallProject(const fs::path& folder, const fs::path& program, const std::string& page)
{
    const std::string description = "Wyvrax=V3.0\r\n"
                                    "Object=MainDialog\r\nWidth=400\r\nHeight=300\r\nBitmap=Graphics\\skin.bmp\r\n"
                                    "Position=Upper Left\r\nNormalState=Normal\r\nend\r\n"
                                    "Object=Web\r\nLeft=10\r\nTop=40\r\nWidth=380\r\nHeight=250\r\nStartpage="
        + page
        + "\r\nNewWindow=Allow\r\nend\r\n"
          "Object=Edit\r\nName=AB\r\nStyle=Addressbar Main Web\r\nParent=Main Dialog\r\nend\r\n"
          "Object=Label\r\nName=T\r\nStyle=Page Title\r\nParent=Main Dialog\r\nend\r\n"
          "Object=State\r\nName=Normal\r\nObject=MainDialog\r\nBitmap=Graphics\\skin.bmp\r\nend\r\n"
          "Object=Edit\r\nName=AB\r\nLeft=10\r\nTop=8\r\nWidth=250\r\nHeight=22\r\nend\r\n"
          "Object=Label\r\nName=T\r\nLeft=270\r\nTop=8\r\nWidth=120\r\nHeight=22\r\nend\r\nendState\r\n";
    WriteFile(folder / "Config.WYV", description);
    WriteFile(folder / "Graphics" / "skin.bmp", fab::test::SolidBmp(400, 300, 0x304878));
    const fs::path copy = folder / "Soak Bench";
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    return copy;
}

// The opener: one window at a time, the next once the last one has closed; it reports the
// end of the warm-up and of the soak.
std::string OpenerPage(int windows)
{
    return "<html><head><title>Soak</title></head><body><script>\n"
           "var opened = 0, total = "
        + std::to_string(WarmUpWindows + windows)
        + ", current = null;\n"
          "function next() {\n"
          "  if (current && !current.closed) { setTimeout(next, 20); return; }\n"
          "  if (opened == "
        + std::to_string(WarmUpWindows)
        + ") fetch('/warm?' + opened);\n"
          "  if (opened == total) { fetch('/done'); return; }\n"
          "  opened++; current = window.open('/child.html?' + opened); setTimeout(next, 20);\n"
          "}\n"
          "addEventListener('load', function () { setTimeout(next, 200); });\n"
          "</script></body></html>";
}

}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--bare")
        return RunBareWindow(argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bench_window_soak needs a display (run it through scripts/with-xvfb)\n");
        return 1;
    }
    const int windows = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultWindows;
    const fs::path program = FabrikorProgram(argv[0]);
    if (!fs::exists(program)) {
        std::fprintf(stderr, "no program at %s (build the target fabrikor)\n", program.c_str());
        return 1;
    }
    fab::test::LocalHttpServer server;
    server.AddPage("/opener.html", OpenerPage(windows));
    server.AddPage("/child.html", "<html><head><title>Pop-up</title></head><body><p>A pop-up.</p>"
                                  "<script>addEventListener('load', function () { setTimeout(function () "
                                  "{ window.close(); }, 30); });</script></body></html>");
    server.AddPage("/warm", "ok", "text/plain");
    server.AddPage("/done", "ok", "text/plain");

    char pattern[] = "/tmp/bench-soak.XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path folder = pattern;
    const fs::path installed = InstallProject(folder / "project", program, server.Url("/opener.html"));
    const std::string self = fs::canonical("/proc/self/exe");
    const Candidate ours{"fabrikor", {installed.string()}};
    const Candidate bare{"bare WebKitGTK window", {self, "--bare", server.Url("/opener.html")}};

    std::optional<Sample> bareSample = Measure(bare, server);
    std::optional<Sample> ourSample = bareSample ? Measure(ours, server) : std::nullopt;
    fs::remove_all(folder);
    if (!bareSample || !ourSample)
        return 1;

    std::printf("%d windows opened and closed in turn by a page, after %d to warm up\n", windows, WarmUpWindows);
    std::printf("growth of the program's own process (RSS) per 100 windows\n");
    const auto growth = [windows](const Sample& s) {
        return static_cast<double>(s.SoakedKiB - s.WarmKiB) / 1024.0 * 100.0 / windows;
    };
    for (const auto& [candidate, sample] : {std::pair{&ours, *ourSample}, std::pair{&bare, *bareSample}})
        std::printf("  %-24s %8.1f MiB  (%.1f -> %.1f MiB, %d pages of windows, %.1f s)\n", candidate->Name.c_str(),
                    growth(sample), sample.WarmKiB / 1024.0, sample.SoakedKiB / 1024.0, sample.Windows, sample.Seconds);
    std::printf("  difference fabrikor - bare: %.1f MiB per 100 windows\n", growth(*ourSample) - growth(*bareSample));
    return 0;
}
