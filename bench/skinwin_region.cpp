// The window region of a full-screen skin (1920 x 1080, an oval with a ragged edge and
// holes), against one plain pass over the same pixels, measured in the same run.
#include "skinwin/KUtilities.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// A synthetic skin is drawn once and shared by three benchmarks: a pass that merely counts pixels
// above the alpha threshold, the extraction of rectangles, and the making of a cairo region. All
// three use the threshold 100, so they agree on which pixels are inside. Main divides the last two
// times by the first.
constexpr int32_t Width = 1920, Height = 1080;

const fab::TBitmap32& Skin()
{
    static const fab::TBitmap32 skin = [] {
        fab::TBitmap32 b(Width, Height);
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) {
                // Scales the position so that the edges lie about 1 from the centre; pixel (960,
                // 540) gives 0, 0.
                const double dx = (x - Width / 2.0) / (Width / 2.0), dy = (y - Height / 2.0) / (Height / 2.0);
                // The remainder runs from 0 to 12, so the oval's limit varies between 1.0 and 0.97
                // from pixel to pixel, which makes the edge ragged.
                const bool oval = dx * dx + dy * dy < 1.0 - ((x * 7 + y * 3) % 13) / 400.0;
                // Punches out 40-pixel squares along diagonals: (920, 520) lies in square 23, 13,
                // whose sum 36 divides by 9, so it is a hole.
                const bool hole = ((x / 40) + (y / 40)) % 9 == 0;
                // Only alpha differs between inside and outside, 255 against 0.
                b.SetPixel(x, y, (oval && !hole) ? 0xFF336699u : 0x00336699u);
            }
        return b;
    }();
    return skin;
}

void BM_PlainPass(benchmark::State& state)
{
    const fab::TBitmap32& skin = Skin();
    for (auto _ : state) {
        int64_t inside = 0;
        for (fab::TColor32 p : skin.Bits())
            inside += fab::AlphaOf(p) > 100;
        benchmark::DoNotOptimize(inside);
    }
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond);

void BM_RegionData(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(fab::RegionDataFromAlpha(Skin(), 100).Rects.size());
}
BENCHMARK(BM_RegionData)->Unit(benchmark::kMillisecond);

void BM_RegionFromAlpha(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(cairo_region_num_rectangles(fab::RegionFromAlpha(Skin(), 100).get()));
}
BENCHMARK(BM_RegionFromAlpha)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    fab::bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.Times["BM_PlainPass"];
    // Without a baseline time there is nothing to divide by, so both lines are skipped.
    if (plain > 0) {
        std::printf("runs / plain pass over %d x %d: %.2f\n", Width, Height, reporter.Times["BM_RegionData"] / plain);
        std::printf("cairo region / plain pass: %.2f\n", reporter.Times["BM_RegionFromAlpha"] / plain);
    }
    benchmark::Shutdown();
    return 0;
}
