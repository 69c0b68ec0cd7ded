// Archives made to escape the destination, exhaust memory or disk, or never end: each fails
// with the reader's own text and writes nothing outside the destination.
#include "package/ZLIBArchive.h"
#include "support/ArchiveWriter.h"
#include "support/ScratchDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fab {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFile;
using test::ArchiveWriter;

// Runs a table of malformed archives through TZLBArchive and checks both the error text and what
// is left on disk. Each row holds a function that fills an ArchiveWriter; the parameterized test
// takes a row number, builds that archive in its own scratch folder and extracts it into a sibling
// folder named out. Every row adds a valid entry first and the bad one second, so the expected
// text names entry 1. Two separate tests cover symbolic links already in the destination and the
// limit on extracted bytes.
struct HostileCase {
    const char* what;
    std::function<void(ArchiveWriter&)> build;
    const char* error;
    // False only drops the check that the output folder is absent; it does not demand a partial
    // file. The rows that pass it fail while their stream is being decompressed.
    bool nothingWritten = true;  // true when the check comes before any file is made
};

// Entries are numbered from 0, so this names the second one.
const std::string Corrupt1 = "File (1) is corrupt";

// The payload is ordinary, so a refusal can come only from the name or the path.
ArchiveFile Named(std::string name, std::string path = "")
{
    ArchiveFile f;
    f.Name = std::move(name);
    f.Path = std::move(path);
    f.Data = "payload";
    return f;
}

void AddFirst(ArchiveWriter& w)
{
    w.Add("first.txt", "first");
}

const std::vector<HostileCase>& Cases()
{
    // Built on the first call, so the size is there whenever the parameter range asks for it, and
    // references to rows stay valid. The NUL row passes the length 7 (2 + 1 + 4) because a plain
    // literal would be cut to "ok".
    static const std::vector<HostileCase> cases = {
        { "name climbs", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named("..\\..\\evil")); }, "File (1) is corrupt" },
        { "name is ..", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named("..")); }, "File (1) is corrupt" },
        { "name is .", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named(".")); }, "File (1) is corrupt" },
        { "name is empty", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named("")); }, "File (1) is corrupt" },
        { "name with a slash", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named("../evil")); }, "File (1) is corrupt" },
        { "absolute name", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named("/tmp/evil")); }, "File (1) is corrupt" },
        { "drive-letter name", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named("C:evil")); }, "File (1) is corrupt" },
        { "NUL in the name", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named(std::string("ok\0evil", 7))); }, "File (1) is corrupt" },
        { "path climbs", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named("evil", "..\\..\\outside")); }, "File (1) is corrupt" },
        { "path climbs inside", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named("evil", "sub/../../outside")); }, "File (1) is corrupt" },
        { "absolute path", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named("evil", "/tmp")); }, "File (1) is corrupt" },
        { "server path", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named("evil", "\\\\server\\share")); }, "File (1) is corrupt" },
        { "drive path", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named("evil", "C:\\Windows")); }, "File (1) is corrupt" },
        { "dot path", [](ArchiveWriter& w) { AddFirst(w); w.Add(Named("evil", "a\\.\\b")); }, "File (1) is corrupt" },
        { "raw data past the end", [](ArchiveWriter& w) {
              AddFirst(w);
              w.AddWith("big", "x", [](ArchiveFile& f) { f.Raw = true; f.UncompressedSize = 1u << 30; });
          }, "File (1) is corrupt" },
        { "offset past the end", [](ArchiveWriter& w) {
              AddFirst(w);
              // 16 bytes below 4 GiB: adding a length of 16 or more in 32 bits would wrap to a
              // small number.
              w.AddWith("far", "x", [](ArchiveFile& f) { f.Offset = 0xFFFFFFF0u; });
          }, "File (1) is corrupt" },
        { "size no stream can hold", [](ArchiveWriter& w) {
              AddFirst(w);
              // Deflate expands at most about 1032 to 1, so a stream of a few bytes cannot yield 4
              // GiB and the claimed size is reason enough to refuse.
              w.AddWith("bomb", "x", [](ArchiveFile& f) { f.UncompressedSize = 0xFFFFFFFFu; });
          }, "File (1) is corrupt" },
        { "stream ends early", [](ArchiveWriter& w) {
              AddFirst(w);
              w.AddWith("short", "abc", [](ArchiveFile& f) { f.UncompressedSize = 10000; });
          }, "File (1) is corrupt", false },
        { "truncated stream", [](ArchiveWriter& w) {
              AddFirst(w);
              w.AddWith("cut", std::string(50000, 'c'), [](ArchiveFile& f) {
                  f.Stored = test::Deflate(std::string(50000, 'c')).substr(0, 20);
              });
          }, "File (1) is corrupt", false },
        { "bad checksum at the stream's end", [](ArchiveWriter& w) {
              AddFirst(w);
              w.AddWith("sum", std::string(9000, 's'), [](ArchiveFile& f) {
                  std::string stored = test::Deflate(std::string(9000, 's'));
                  // Flips one bit of the last byte and leaves the length and the compressed data
                  // as they were, so the mismatch shows only at the end of the stream.
                  stored.back() = static_cast<char>(stored.back() ^ 0x01);
                  f.Stored = stored;
              });
          }, "File (1) is corrupt", false },
        { "garbage stream", [](ArchiveWriter& w) {
              AddFirst(w);
              w.AddWith("junk", "abcdef", [](ArchiveFile& f) { f.Stored = std::string(32, '\x42'); });
          }, "File (1) is corrupt", false },
    };
    return cases;
}

class HostileArchiveTest : public testing::TestWithParam<std::size_t> {
protected:
    test::ScratchDir scratch;
};

// Everything in the scratch folder lies in the destination, but for the archive itself.
void ExpectNothingOutside(const fs::path& root, const fs::path& archive)
{
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path p = entry.path();
        if (p == archive || p == root / "out")
            continue;
        // A file at root/evil becomes "../evil" and is reported; root/out/first.txt becomes
        // "first.txt" and passes. An empty result means that no relative path exists.
        const auto rel = p.lexically_relative(root / "out");
        EXPECT_FALSE(rel.empty() || *rel.begin() == "..") << "written outside: " << p;
    }
}

TEST_P(HostileArchiveTest, FailsWithTheReadersTextAndStaysInside)
{
    const HostileCase& c = Cases()[GetParam()];
    SCOPED_TRACE(c.what);
    ArchiveWriter writer;
    c.build(writer);
    // The folder lies two levels down so that climbing stays observable: "..\..\evil" taken from
    // deep/a/out would land in deep/evil, still inside the scratch folder.
    const fs::path file = scratch.write("deep/a/archive.x", writer.Build());
    const fs::path out = scratch.path() / "deep" / "a" / "out";
    TZLBArchive archive;
    archive.ExtractWithPath = true;
    ASSERT_TRUE(archive.Open(file.string()));
    try {
        archive.ExtractAll(out.string());
        ADD_FAILURE() << "no error";
    } catch (const EArchiveError& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
    }
    ExpectNothingOutside(scratch.path() / "deep" / "a", file);
    EXPECT_FALSE(fs::exists(scratch.path() / "evil"));
    EXPECT_FALSE(fs::exists(scratch.path() / "deep" / "evil"));
    // The valid first entry would have created this folder, so its absence shows that the bad
    // second entry was found before extraction began.
    if (c.nothingWritten) {
        EXPECT_FALSE(fs::exists(out)) << "refused before anything was written";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileArchiveTest, testing::Range<std::size_t>(0, Cases().size()));

TEST(HostileArchive, LinksInTheDestinationAreNeverFollowed)
{
    test::ScratchDir scratch;
    fs::create_directories(scratch.path() / "outside");
    fs::create_directories(scratch.path() / "out");
    fs::create_directory_symlink(scratch.path() / "outside", scratch.path() / "out" / "sub");
    scratch.write("outside/victim", "keep");
    fs::create_symlink(scratch.path() / "outside" / "victim", scratch.path() / "out" / "link");

    ArchiveWriter viaFolder;
    viaFolder.AddWith("planted", "evil", [](ArchiveFile& f) { f.Path = "sub"; });
    ArchiveWriter viaFile;
    viaFile.Add("link", "evil");
    // The second text ends with the system's message for ELOOP, the error open gives when told not
    // to follow a link that is the last part of the path.
    const std::pair<ArchiveWriter*, std::string> cases[] = {
        { &viaFolder, "Unable to create destination path" },
        { &viaFile, "Cannot create file \"" + (scratch.path() / "out" / "link").string() + "\". Too many levels of symbolic links" },
    };
    for (const auto& [writer, error] : cases) {
        TZLBArchive archive;
        archive.ExtractWithPath = true;
        ASSERT_TRUE(archive.Open(scratch.write("a.x", writer->Build()).string()));
        try {
            archive.ExtractAll((scratch.path() / "out").string());
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), error);
        }
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "outside" / "planted"));
    EXPECT_EQ(test::ReadFileBytes(scratch.path() / "outside" / "victim"), "keep");
}

TEST(HostileArchive, TheExtractLimitStopsBeforeWriting)
{
    test::ScratchDir scratch;
    ArchiveWriter writer;
    writer.Add("a", std::string(1000, 'a')).Add("b", std::string(1000, 'b'));
    TZLBArchive archive;
    ASSERT_TRUE(archive.Open(scratch.write("a.x", writer.Build()).string()));
    // The first 1000 bytes fit and the second 1000 bring the sum to 2000, so entry 1 is named. No
    // output folder may exist, which means the sum is checked before entry 0 is written.
    archive.ExtractLimit = 1500;
    try {
        archive.ExtractAll((scratch.path() / "out").string());
        ADD_FAILURE() << "no error";
    } catch (const EArchiveError& e) {
        EXPECT_EQ(std::string(e.what()), Corrupt1);
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "out"));
    // A sum equal to the limit is allowed, and the same open archive can be extracted after the
    // refusal.
    archive.ExtractLimit = 2000;
    archive.ExtractAll((scratch.path() / "out").string());
    // The field does not keep its value: it was 2000 before the call and is 0 after it.
    EXPECT_EQ(archive.ExtractLimit, 0u);
}

}
}
