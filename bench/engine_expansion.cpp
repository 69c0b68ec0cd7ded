// 100,000 expansions of typical action parameters against a plain search of the same
// texts for "<_", measured in the same run.
#include "engine/Elements.h"
#include "engine/Expansion.h"
#include "engine/Fabrikor.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Both benchmarks walk the same five texts in turn, one only searching for the token opener and
// the other expanding each text through a loaded main object. The constant sets the work inside
// one iteration, so the reported times are for 100,000 calls, 20,000 per text. The reporter keeps
// both times, and main divides them after the run.
constexpr int Expansions = 100000;

const std::array<std::string, 5> Parameters{
    "<_Home_>",
    "<_currentdir_>\\pages\\index.htm",
    "http://www.example.com/search?q=<_Search.text_>&from=<_state_>",
    "Popped,<_Width_>,<_Height_>",
    "plain text without any token at all",
};

struct TBenchMain {
    TBenchMain()
    {
        // Defines the names that the parameters mention: Home, Width, Height and an edit called
        // Search.
        Main.LoadLines({"Wyvrax=V3.0", "", "Object=GlobalVars", "Home=start.htm", "Width=640", "Height=480",
                        "end", "Object=Edit", "Name=Search", "end"});
        Main.CurrentState = "Normal";
    }
    fab::TWXFabrikor Main;
};

void BM_SearchOnly(benchmark::State& state)
{
    for (auto _ : state) {
        // The five texts add 0, 0, 32, 7 and npos, which wraps to minus one, so a full run sums to
        // 760,000. The sum only keeps the searches from being optimized away.
        size_t found = 0;
        for (int i = 0; i < Expansions; ++i)
            found += Parameters[static_cast<size_t>(i) % Parameters.size()].find("<_");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchOnly)->Unit(benchmark::kMillisecond);

void BM_Expand(benchmark::State& state)
{
    TBenchMain bench;
    for (auto _ : state) {
        size_t length = 0;
        for (int i = 0; i < Expansions; ++i)
            length += bench.Main.MainDialog->ExpandVariables(Parameters[static_cast<size_t>(i) % Parameters.size()]).size();
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_Expand)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    fab::bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter reads as 0 here, and the ratio is then not printed.
    const double search = reporter.Times["BM_SearchOnly"];
    const double expand = reporter.Times["BM_Expand"];
    if (search > 0 && expand > 0)
        std::printf("expansion / search of %d parameters: %.2f\n", Expansions, expand / search);
    benchmark::Shutdown();
    return 0;
}
