// The fast ways of extracting (whole entries at once, several entries at once, from memory,
// kept in memory) against the block-wise extraction that reads every entry in 4096-byte
// blocks, one after another: each must leave the same files and fail with the same text.
#include "package/BulkData.h"
#include "package/ZLIBArchive.h"
#include "support/ArchiveWriter.h"
#include "support/FolderContents.h"
#include "support/ScratchDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

namespace fab {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFile;
using test::ArchiveWriter;
using test::FilesBelow;
using test::Outcome;

constexpr std::uint32_t MiB = 1u << 20;
// The largest entry inflated in one call, and the input block of the block-wise inflater.
constexpr std::uint32_t WholeLimit = 64 * MiB;
constexpr std::size_t InputBlock = 256 * 1024;

enum class TWay { Blockwise, Whole, Parallel, FromMemory };

const char* NameOf(TWay way)
{
    switch (way) {
    case TWay::Blockwise: return "block-wise";
    case TWay::Whole: return "whole entries";
    case TWay::Parallel: return "in parallel";
    case TWay::FromMemory: return "from memory";
    }
    return "";
}

class FastExtractionTest : public testing::Test {
protected:
    Outcome Extract(const std::string& bytes, TWay way)
    {
        const fs::path archiveFile = scratch.write("a" + std::to_string(++m_count) + ".x", bytes);
        const fs::path out = scratch.path() / ("out" + std::to_string(m_count));
        TZLBArchive archive;
        if (way == TWay::Blockwise)
            archive.OnProgress = [](const std::string&, std::int32_t) {};
        archive.ExtractInParallel = way == TWay::Parallel;
        Outcome outcome;
        try {
            if (way == TWay::FromMemory) {
                auto data = std::make_shared_for_overwrite<char[]>(bytes.size());
                std::copy(bytes.begin(), bytes.end(), data.get());
                archive.OpenInMemory(archiveFile.string(), ArchiveBuffer { data, bytes.size() });
            } else {
                archive.Open(archiveFile.string());
            }
            archive.ExtractAll(out.string());
        } catch (const std::exception& e) {
            outcome.Error = e.what();
        }
        outcome.Files = FilesBelow(out);
        fs::remove_all(out);
        fs::remove(archiveFile);
        return outcome;
    }

    // Every fast way gives what the block-wise way gives, which is returned. After a failure
    // the failing entry's file holds the runs written before it, whose length is the run's,
    // and an extraction in parallel may have written entries after it too.
    Outcome ExpectEveryWayAlike(const std::string& bytes)
    {
        const Outcome reference = Extract(bytes, TWay::Blockwise);
        for (TWay way : { TWay::Whole, TWay::Parallel, TWay::FromMemory }) {
            const Outcome got = Extract(bytes, way);
            if (reference.Error.empty()) {
                EXPECT_EQ(got, reference) << NameOf(way);
                continue;
            }
            EXPECT_EQ(got.Error, reference.Error) << NameOf(way);
            if (way != TWay::Parallel) {
                EXPECT_EQ(Names(got), Names(reference)) << NameOf(way);
            }
        }
        return reference;
    }

    static std::vector<std::string> Names(const Outcome& o)
    {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : o.Files)
            names.push_back(name);
        return names;
    }

    test::ScratchDir scratch;
    int m_count = 0;
};

std::string Noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// A zlib stream whose last four bytes, the Adler-32, are changed.
std::string WithBadAdler(std::string stream)
{
    stream.back() = static_cast<char>(stream.back() ^ 0x5A);
    return stream;
}

// Stored deflate blocks (level 0) of data whose stream is exactly length bytes long, found by
// growing or shrinking the data.
std::string StoredStreamOfLength(std::size_t length, std::string& data)
{
    data = Noise(length, 7);
    for (int tries = 0; tries < 20; ++tries) {
        const std::string stream = test::Deflate(data, 0);
        if (stream.size() == length)
            return stream;
        data.resize(data.size() + length - stream.size(), 'n');
    }
    throw std::runtime_error("no stored stream of that length");
}

// The same stream with a zlib header that declares a window of 2^(8 + cinfo) bytes.
std::string WithWindow(std::string stream, int cinfo)
{
    auto cmf = static_cast<unsigned char>((cinfo << 4) | 8);
    auto flg = static_cast<unsigned char>(static_cast<unsigned char>(stream[1]) & 0xE0);
    flg = static_cast<unsigned char>(flg + (31 - (cmf * 256 + flg) % 31) % 31);
    stream[0] = static_cast<char>(cmf);
    stream[1] = static_cast<char>(flg);
    return stream;
}

// Data in which a copy of 20000 earlier bytes starts `before` bytes ahead of the point
// `boundary`, so that its back-references reach across that point further than 512 bytes.
std::string RepeatAcross(std::size_t boundary, std::size_t before)
{
    const std::string repeated = Noise(20000, 11);
    std::string data = Noise(boundary - before - repeated.size(), 13);
    data += repeated;
    data += repeated;
    return data;
}

TEST_F(FastExtractionTest, EntriesOnBothSidesOfTheWholeEntryLimitComeOutAsBlockByBlock)
{
    struct Case {
        const char* what;
        std::uint32_t size;
        std::function<void(ArchiveFile&)> change;
        bool corrupt;
    };
    const auto none = [](ArchiveFile&) {};
    const auto badAdler = [](ArchiveFile& f) { f.Stored = WithBadAdler(test::Deflate(f.Data)); };
    const auto shortStream = [](ArchiveFile& f) { f.UncompressedSize = static_cast<std::uint32_t>(f.Data.size() + 1); };
    const auto longStream = [](ArchiveFile& f) { f.UncompressedSize = static_cast<std::uint32_t>(f.Data.size() - 1); };
    const Case cases[] = {
        { "at the limit", WholeLimit, none, false },
        { "past the limit", WholeLimit + 1, none, false },
        { "at the limit, bad checksum", WholeLimit, badAdler, true },
        { "past the limit, bad checksum", WholeLimit + 1, badAdler, true },
        { "at the limit, stream too short", WholeLimit - 1, shortStream, true },
        { "past the limit, stream too short", WholeLimit, shortStream, true },
        { "past the limit, stream goes on", WholeLimit + 2, longStream, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveWriter writer;
        writer.Add("first.txt", "first").AddWith("big.bin", std::string(c.size, 'b'), c.change).Add("last.txt", "last");
        const Outcome reference = ExpectEveryWayAlike(writer.Build());
        EXPECT_EQ(reference.Error, c.corrupt ? "File (1) is corrupt" : "");
    }
}

// A stored size past the limit is read block by block even without anyone watching.
TEST_F(FastExtractionTest, StoredEntriesPastTheWholeEntryLimitComeOutAsBlockByBlock)
{
    const std::string data = Noise(WholeLimit + 1, 3);
    const std::string stream = test::Deflate(data, 0);
    ASSERT_GT(stream.size(), WholeLimit);
    for (const bool damaged : { false, true }) {
        SCOPED_TRACE(damaged);
        ArchiveWriter writer;
        writer.AddWith("noise.bin", data, [&](ArchiveFile& f) { f.Stored = damaged ? WithBadAdler(stream) : stream; });
        const Outcome reference = ExpectEveryWayAlike(writer.Build());
        EXPECT_EQ(reference.Error, damaged ? "File (0) is corrupt" : "");
    }
}

// The checksum at the end of a stream is checked after the last byte was delivered, also when
// it lies in an input block of its own, read only after the entry's bytes are all out.
TEST_F(FastExtractionTest, TheChecksumAfterTheLastByteIsChecked)
{
    for (const std::size_t blocks : { std::size_t(1), std::size_t(2) }) {
        SCOPED_TRACE(blocks);
        std::string data;
        const std::string stream = StoredStreamOfLength(blocks * InputBlock + 4, data);
        ArchiveWriter writer;
        writer.Add("first.txt", "first").AddWith("sum.bin", data, [&](ArchiveFile& f) { f.Stored = WithBadAdler(stream); });
        const Outcome reference = ExpectEveryWayAlike(writer.Build());
        EXPECT_EQ(reference.Error, "File (1) is corrupt");
        EXPECT_EQ(reference.Files.at("sum.bin"), data) << "every byte came out before the checksum failed";
    }
}

// A zlib header may declare a window other than 32 KiB. zlib takes a smaller one as 32 KiB
// (it checks distances against the declared window only when built strict) and refuses a
// larger one; every way gives its verdict.
TEST_F(FastExtractionTest, AStreamThatDeclaresASmallWindowGetsTheVerdictOfZlib)
{
    struct Case {
        const char* what;
        std::string data;
        int cinfo;
        bool corrupt;
    };
    const Case cases[] = {
        { "512-byte window, references across a 4096-byte block", RepeatAcross(16 * 4096, 1000), 1, false },
        { "512-byte window, references across a 1 MiB run", RepeatAcross(kBulkChunk, 1000), 1, false },
        { "32 KiB window", RepeatAcross(kBulkChunk, 1000), 7, false },
        { "64 KiB window", RepeatAcross(kBulkChunk, 1000), 8, true },
        { "no such window", RepeatAcross(kBulkChunk, 1000), 15, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveWriter writer;
        writer.AddWith("window.bin", c.data, [&](ArchiveFile& f) { f.Stored = WithWindow(test::Deflate(f.Data), c.cinfo); });
        const Outcome reference = ExpectEveryWayAlike(writer.Build());
        EXPECT_EQ(reference.Error, c.corrupt ? "File (0) is corrupt" : "");
    }
}

// Two entries that end in one file: the later replaces the earlier, every time, whichever way
// they are written.
TEST_F(FastExtractionTest, TheLaterOfTwoEntriesOfOneFileWins)
{
    ArchiveWriter spellings;
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        spellings.Add("\xC3\xA9" + n + ".txt", std::string(3000000, 'a'));  // UTF-8 "é"
        spellings.Add("\xE9" + n + ".txt", "second " + n);                  // Windows-1252 "é"
    }
    spellings.Add("case.txt", "lower").Add("CASE.txt", "upper");
    ArchiveWriter sameName;
    sameName.Add("same", std::string(2000000, 'b')).Add("other", "o").Add("same", "again");
    for (int run = 0; run < 3; ++run) {
        const Outcome reference = ExpectEveryWayAlike(spellings.Build());
        ASSERT_EQ(reference.Files.at("\xC3\xA9" "0.txt"), "second 0");
        ASSERT_EQ(reference.Files.at("case.txt"), "lower");
        ASSERT_EQ(ExpectEveryWayAlike(sameName.Build()).Files.at("same"), "again");
    }
}

class KeptEntryTest : public FastExtractionTest {
protected:
    // Keeps every entry in memory; returns what was kept, or the error's text.
    std::map<std::string, std::string> Keep(const std::string& bytes, bool checkCrc, bool fromMemory, std::string& error)
    {
        const fs::path file = scratch.write("kept.x", bytes);
        TZLBArchive archive;
        archive.CheckCRC = checkCrc;
        archive.KeepInMemory = [](const std::string&, std::uint32_t) { return true; };
        error.clear();
        try {
            if (fromMemory) {
                auto data = std::make_shared_for_overwrite<char[]>(bytes.size());
                std::copy(bytes.begin(), bytes.end(), data.get());
                archive.OpenInMemory(file.string(), ArchiveBuffer { data, bytes.size() });
            } else {
                archive.Open(file.string());
            }
            archive.ExtractAll((scratch.path() / "out").string());
        } catch (const EArchiveError& e) {
            error = e.what();
        }
        std::map<std::string, std::string> kept;
        for (const auto& [name, buffer] : archive.KeptInMemory)
            kept[name] = std::string(buffer.Data.get(), buffer.Size);
        EXPECT_TRUE(FilesBelow(scratch.path() / "out").empty() || !error.empty()) << "nothing kept is written";
        return kept;
    }
};

// With CheckCRC on, an entry kept in memory is checked as one written to disk is.
TEST_F(KeptEntryTest, CheckCrcChecksEntriesKeptInMemory)
{
    for (const bool raw : { false, true }) {
        for (const bool fromMemory : { false, true }) {
            SCOPED_TRACE(testing::Message() << "raw " << raw << ", from memory " << fromMemory);
            ArchiveWriter writer;
            writer.Add("ok", "fine", raw).Add(ArchiveFile { "bad", "data", "", raw, std::nullopt, std::nullopt, std::nullopt, 12345u });
            std::string error;
            EXPECT_EQ(Keep(writer.Build(), false, fromMemory, error).at("bad"), "data");
            EXPECT_EQ(error, "");
            Keep(writer.Build(), true, fromMemory, error);
            EXPECT_EQ(error, "File (1) is corrupt");
        }
    }
}

}
}
