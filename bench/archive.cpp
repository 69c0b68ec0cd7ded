// The archive reader against plain zlib over the same 64 MiB archive, measured in one run:
// extraction against inflate-and-write of the same entries, and the opening checksum pass
// against zlib's crc32 over the same bytes in memory. Each pair prints its ratio.
#include "package/TempFolder.h"
#include "package/ZLIBArchive.h"
#include "support/ArchiveWriter.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// A fixture built on first use writes sixteen deflated entries of generated text into one archive
// in a temporary folder, then keeps its bytes and its entry list in memory. The four benchmarks
// share that fixture, so both halves of a pair work on the same data. Each runs its body through
// one timing helper, which files the mean time under a short name in a global map. Once the
// library has run everything, main looks the names up in pairs, so they must match the ones the
// benchmarks pass.
constexpr int kEntries = 16;
constexpr std::size_t kEntrySize = 4u << 20;  // 16 x 4 MiB = 64 MiB

struct Fixture {
    std::string folder;
    std::string archive;
    std::string bytes;  // the whole archive in memory
    std::vector<fab::ArchiveEntry> entries;

    Fixture()
    {
        std::string pattern = "/tmp/bench-archive.XXXXXX";
        // mkdtemp overwrites the X's in place, so it needs a writable buffer, and the folder's
        // real name is read from the same string afterwards.
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        fab::test::ArchiveWriter writer;
        std::uint32_t seed = 12345;
        static const char* const words[] = { "skin ", "button ", "page ", "state ", "window ", "web ", "sound ", "\n" };
        for (int i = 0; i < kEntries; ++i) {
            std::string data;
            data.reserve(kEntrySize);
            while (data.size() < kEntrySize) {
                // Unsigned arithmetic wraps, so the fixed seed gives the same text on every run.
                // The first step turns 12345 into 3554416254: bits 16 to 18 give 4, which picks
                // "window ", and the letter index is 22, which appends 'w'.
                seed = seed * 1103515245u + 12345u;
                data += words[seed >> 16 & 7];
                data += static_cast<char>('a' + (seed >> 8) % 26);
            }
            // The last word and letter can overshoot by up to 7 bytes. Cutting to the exact size
            // lets the baseline inflate any entry into one buffer of kEntrySize bytes.
            data.resize(kEntrySize);
            // Compressed before the next line moves the text away.
            const std::string stored = fab::test::Deflate(data, 6);
            writer.AddWith("entry" + std::to_string(i), std::move(data), [&](fab::test::ArchiveFile& f) { f.Stored = stored; });
        }
        bytes = writer.Build();
        archive = folder + "/bench.x";
        writer.Save(archive);
        fab::TZLBArchive reader;
        reader.Open(archive);
        // The baseline takes its offsets and sizes from this list, so it needs no archive parsing
        // inside its timed loop.
        for (int i = 0; i < reader.GetCount(); ++i)
            entries.push_back(reader.GetEntry(i));
    }
    ~Fixture() { fab::DeleteFolder(folder); }
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

std::map<std::string, double> g_seconds;  // mean seconds per iteration, by benchmark

template<typename Body>
void Timed(benchmark::State& state, const char* name, Body body)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The library may call a benchmark several times with growing iteration counts. Each call
    // overwrites the entry, so the last call's mean is the one compared.
    g_seconds[name] = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntries * static_cast<std::int64_t>(kEntrySize));
}

void BM_ExtractAll(benchmark::State& state)
{
    Fixture& d = Data();
    fab::TZLBArchive reader;
    // Opened ahead of the timed body, so that the extraction figure holds no opening cost.
    reader.Open(d.archive);
    Timed(state, "extract", [&] { reader.ExtractAll(d.folder + "/ours"); });
}

void BM_BaselineInflateAndWrite(benchmark::State& state)
{
    Fixture& d = Data();
    ::mkdir((d.folder + "/plain").c_str(), 0700);
    const int in = ::open(d.archive.c_str(), O_RDONLY);
    // Both buffers outlive the iterations, which keeps repeated allocation out of the baseline.
    std::string stored, plain(kEntrySize, '\0');
    Timed(state, "extract baseline", [&] {
        for (const fab::ArchiveEntry& e : d.entries) {
            stored.resize(e.CompressedSize);
            // pread takes an absolute offset and leaves the file position alone, so every
            // iteration can use the same descriptor without seeking back.
            if (::pread(in, stored.data(), stored.size(), e.Offset) != static_cast<ssize_t>(stored.size()))
                std::abort();
            // uncompress reads this as the room available and writes back the number of bytes
            // produced, which is then the length written to disk.
            uLongf size = e.UncompressedSize;
            uncompress(reinterpret_cast<Bytef*>(plain.data()), &size, reinterpret_cast<const Bytef*>(stored.data()),
                       static_cast<uLong>(stored.size()));
            const int out = ::open((d.folder + "/plain/" + e.FileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (::write(out, plain.data(), size) != static_cast<ssize_t>(size))
                std::abort();
            ::close(out);
        }
    });
    ::close(in);
}

void BM_OpenChecksum(benchmark::State& state)
{
    Fixture& d = Data();
    fab::TZLBArchive reader;
    Timed(state, "open", [&] { benchmark::DoNotOptimize(reader.Open(d.archive)); });
}

void BM_BaselineCrc32InMemory(benchmark::State& state)
{
    Fixture& d = Data();
    Timed(state, "open baseline", [&] {
        benchmark::DoNotOptimize(crc32(0L, reinterpret_cast<const Bytef*>(d.bytes.data()), static_cast<uInt>(d.bytes.size() - 36)));
    });
}

BENCHMARK(BM_ExtractAll)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BaselineInflateAndWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenChecksum)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BaselineCrc32InMemory)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void PrintRatio(const char* what, const std::string& ours, const std::string& baseline)
{
    // The count checks come first because operator[] would insert a zero for a benchmark that a
    // filter left out. Times of 0.30 and 0.20 s print 1.50.
    if (g_seconds.count(ours) && g_seconds.count(baseline) && g_seconds[baseline] > 0)
        std::printf("%s: %.2f x the baseline's time\n", what, g_seconds[ours] / g_seconds[baseline]);
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio("extracting 64 MiB (ours / zlib inflate and write)", "extract", "extract baseline");
    PrintRatio("opening checksum (ours / zlib crc32 in memory)", "open", "open baseline");
    benchmark::Shutdown();
    return 0;
}
