// One skin used by 50 skinned windows: the image cache decodes it once. Measured against
// decoding it once without the cache, in the same run.
#include "platform/GObjectPtr.h"
#include "skinwin/ImageDecode.h"
#include "skinwin/UWyvForm.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// The baseline decodes a generated bitmap file straight into an image, while the other benchmark
// gives the same file to fifty forms, whose images go through the shared media list. That list's
// decode counter is read before and after the forms are made, and the difference is left in a
// global for main. Main prints this count beside the time ratio, then shuts the skin code down and
// deletes the bitmap's folder.
constexpr int WindowCount = 50;

std::string SkinFile()
{
    // The initializer runs once per process, so later calls only copy the path. The process id in
    // the folder name keeps simultaneous runs apart.
    static const std::string file = [] {
        const std::string folder = std::filesystem::temp_directory_path() / ("skinwin-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/Skin.bmp";
        fab::GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 640, 480));
        // The fill colour is read as RGBA; this pixbuf has no alpha channel, so the final FF has
        // no effect.
        gdk_pixbuf_fill(pixbuf.get(), 0x336699FFu);
        gdk_pixbuf_save(pixbuf.get(), path.c_str(), "bmp", nullptr, nullptr);
        return path;
    }();
    return file;
}

void BM_DecodeOnce(benchmark::State& state)
{
    for (auto _ : state) {
        fab::TBitmap32 image;
        fab::DecodeImageFile(SkinFile(), image);
        benchmark::DoNotOptimize(image.Width());
    }
}
BENCHMARK(BM_DecodeOnce)->Unit(benchmark::kMillisecond);

int64_t g_decodes = 0;

void BM_FiftyWindows(benchmark::State& state)
{
    for (auto _ : state) {
        fab::MediaList().Purge();
        fab::MediaList().Purge();
        // The counter is compared with its earlier value, since it carries on between iterations:
        // 3 before and 4 after would give 1.
        const int64_t before = fab::MediaList().DecodeCount();
        // Holds every form until the iteration ends, so all fifty exist together when the decodes
        // are counted.
        std::vector<std::unique_ptr<fab::TWyvForm>> windows;
        for (int i = 0; i < WindowCount; ++i) {
            auto form = std::make_unique<fab::TWyvForm>();
            form->Graphic->SetFileName(SkinFile());
            windows.push_back(std::move(form));
        }
        g_decodes = fab::MediaList().DecodeCount() - before;
    }
}
BENCHMARK(BM_FiftyWindows)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "skinwin_cache needs a display (run it under scripts/with-xvfb)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    fab::bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("decodes for %d windows sharing one skin: %lld\n", WindowCount, static_cast<long long>(g_decodes));
    const double once = reporter.Times["BM_DecodeOnce"];
    if (once > 0)
        std::printf("%d windows / one decode: %.2f\n", WindowCount, reporter.Times["BM_FiftyWindows"] / once);
    fab::FinalizeSkinWin();
    // SkinFile creates the file if no benchmark has asked for it yet, so the folder exists here
    // even after a filtered run.
    std::filesystem::remove_all(std::filesystem::path(SkinFile()).parent_path());
    benchmark::Shutdown();
    return 0;
}
