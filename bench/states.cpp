// Applying a state that names 200 elements against one that names 800, in the same run: the
// ratio of the two shows how the cost of a state grows with the number of elements it names
// (4.00 is linear growth).
#include "engine/Elements.h"
#include "engine/Fabrikor.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// A description of n elements, buttons and labels in turn, and a state that moves each of them.
fab::TLines Description(int elements)
{
    fab::TLines lines{"Wyvrax=V3.0", ""};
    fab::TLines state{"Object=State", "Name=Normal"};
    for (int i = 0; i < elements; ++i) {
        const bool button = i % 2 == 0;
        const std::string kind = button ? "Button" : "Label";
        const std::string name = "Name=" + kind + std::to_string(i);
        lines.insert(lines.end(), {"Object=" + kind, name, "Top=0", "Left=0", "end"});
        state.insert(state.end(), {"Object=" + kind, name, "Top=" + std::to_string(i), "Left=" + std::to_string(i)});
        if (button)
            state.insert(state.end(), {"Hint=Button", "ZOrder=" + std::to_string(i % 7), "Object=Action",
                                       "Target=Main Web", "Command=Back", "end"});
        state.emplace_back("end");
    }
    lines.insert(lines.end(), state.begin(), state.end());
    lines.emplace_back("endState");
    return lines;
}

void BM_ApplyState(benchmark::State& state)
{
    fab::TWXFabrikor main;
    main.LoadLines(Description(static_cast<int>(state.range(0))));
    for (auto _ : state)
        main.SetState("Normal");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ApplyState)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    fab::bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double small = reporter.Times["BM_ApplyState/200"];
    const double large = reporter.Times["BM_ApplyState/800"];
    if (small > 0 && large > 0)
        std::printf("state of 800 elements / state of 200 elements: %.2f (4.00 is linear)\n", large / small);
    benchmark::Shutdown();
    return 0;
}
