// Every command of the two descriptions that fuzzing found to run away (a list calling
// itself with a doubling parameter), swept as the fuzz target sweeps them, against the sweep
// of an ordinary description with lists, measured in the same run.
#include "support/CommandSweep.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadFile(const std::string& relative)
{
    std::ifstream in(std::string(FABRIKOR_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Sweep(benchmark::State& state, const std::string& relative)
{
    const std::string description = ReadFile(relative);
    if (description.empty()) {
        state.SkipWithError(("cannot read " + relative).c_str());
        return;
    }
    for (auto _ : state) {
        fab::test::TRecordingMain main;
        benchmark::DoNotOptimize(fab::test::RunEveryCommand(main, description));
    }
}

void BM_OrdinaryLists(benchmark::State& state)
{
    Sweep(state, "fuzz/corpus/commands/full.wyv");
}
BENCHMARK(BM_OrdinaryLists)->Unit(benchmark::kMillisecond);

void BM_SlowCommandList(benchmark::State& state)
{
    Sweep(state, "tests/fixtures/runaway-commands/slow-command-list.WYV");
}
BENCHMARK(BM_SlowCommandList)->Unit(benchmark::kMillisecond);

void BM_MemoryCommandList(benchmark::State& state)
{
    Sweep(state, "tests/fixtures/runaway-commands/memory-command-list.WYV");
}
BENCHMARK(BM_MemoryCommandList)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    fab::bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ordinary = reporter.Times["BM_OrdinaryLists"];
    for (const char* name : {"BM_SlowCommandList", "BM_MemoryCommandList"}) {
        if (ordinary > 0 && reporter.Times[name] > 0)
            std::printf("%s / ordinary lists: %.1f\n", name, reporter.Times[name] / ordinary);
    }
    benchmark::Shutdown();
    return 0;
}
