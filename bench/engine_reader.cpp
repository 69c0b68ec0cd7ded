// Reading a 100,000-line description (split, decode, scan, make the elements) against
// only splitting the same bytes into lines, measured in the same run.
#include "engine/Description.h"
#include "engine/Fabrikor.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// One generated description feeds both benchmarks: the first only splits it into lines, the second
// parses it and loads the result into a new main object. The text is built once and handed out by
// reference, so both see identical bytes. Main prints the quotient of the two times, which shows
// what everything beyond splitting costs.
constexpr int LineCount = 100000;

// Blocks of every read kind with typical keys, repeated up to the line count.
std::string MakeDescription()
{
    std::string text = "Wyvrax=V3.0\r\nDesigner=Bench\r\n";
    int lines = 2;
    for (int n = 0; lines < LineCount; ++n) {
        const std::string id = std::to_string(n);
        // The number n keeps names distinct from block to block. The caption's literal is broken
        // after \xDF because a hex escape would otherwise take the following "e" as another digit.
        const std::string block = "Object=Button\r\nName=Button" + id + "\r\nParent=Main Dialog\r\nTop=" + id
            + "\r\nLeft=$1F\r\nNormal=Graphics\\b" + id + ".bmp\r\nObject=Action\r\nTarget=Main Web\r\n"
            + "Command=Navigate\r\nParameter=<_Home_>/page" + id + ".htm\r\nend\r\nend\r\n"
            + "Object=Label\r\nName=Label" + id + "\r\nCaption=Gr\xFC\xDF" "e " + id + "\r\nend\r\n"
            + "Object=GlobalVars\r\nVar" + id + "=value " + id + "\r\nend\r\n"
            + "Object=State\r\nName=State" + id + "\r\nObject=Button\r\nName=Button" + id + "\r\nTop=1\r\nend\r\n"
            + "endState\r\n";
        text += block;
        // Must equal the number of line ends in the block above. Only whole blocks are added, so
        // the loop stops after 3,847 of them, at 100,024 lines.
        lines += 26;
    }
    return text;
}

const std::string& Description()
{
    static const std::string text = MakeDescription();
    return text;
}

void BM_SplitOnly(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(fab::SplitRawLines(Description()));
}
BENCHMARK(BM_SplitOnly)->Unit(benchmark::kMillisecond);

void BM_ReadDescription(benchmark::State& state)
{
    for (auto _ : state) {
        // A new object for each iteration keeps elements from piling up across loads; making and
        // destroying it is part of the measured time.
        fab::TWXFabrikor main;
        main.LoadLines(fab::ParseDescription(Description()));
        benchmark::DoNotOptimize(main.Elements.Count());
    }
}
BENCHMARK(BM_ReadDescription)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    fab::bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double split = reporter.Times["BM_SplitOnly"];
    const double read = reporter.Times["BM_ReadDescription"];
    if (split > 0 && read > 0)
        std::printf("reading / splitting %d lines: %.2f\n", LineCount, read / split);
    benchmark::Shutdown();
    return 0;
}
