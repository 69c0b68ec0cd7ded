// The archive reader against archives built byte by byte and by the fixture writer.
#include "package/ZLIBArchive.h"
#include "support/ArchiveWriter.h"
#include "support/ScratchDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fab {
namespace {

using test::ArchiveWriter;
using test::Le32;
using test::ReadFileBytes;
using test::ShortStringField;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

// Expects the statement to throw an EArchiveError with exactly this text.
#define EXPECT_ARCHIVE_ERROR(statement, text)                                                                         \
    do {                                                                                                             \
        try {                                                                                                        \
            statement;                                                                                               \
            ADD_FAILURE() << "no error, expected \"" << (text) << "\"";                                              \
        } catch (const EArchiveError& e) {                                                                           \
            EXPECT_EQ(std::string(e.what()), text);                                                                  \
        }                                                                                                            \
    } while (0)

// Builds archives in memory, writes them to a scratch folder and has TZLBArchive open and extract
// them, comparing files, events and exact error texts. An archive is entry data, then a directory
// of 532-byte records, raw or deflated, then a 36-byte trailer. Opening verifies the checksum and
// reads the directory; entries can be counted or extracted only after that. A corrupted archive or
// unreadable directory leaves the reader closed, while a bad entry may show only when it is
// extracted.
class ArchiveReaderTest : public testing::Test {
protected:
    std::string Write(const std::string& bytes, const std::string& name = "a.x")
    {
        return scratch.write(name, bytes).string();
    }
    std::string Out() const { return (scratch.path() / "out").string(); }

    test::ScratchDir scratch;
    TZLBArchive archive;
};

// One raw entry "ab.txt" ("hello"), a raw directory: every byte written out by hand.
std::string HandMadeArchive()
{
    std::string bytes = "hello";
    std::string record = ShortStringField("ab.txt") + ShortStringField("");
    // The stored and the unpacked size are equal because the data is raw; then come the offset 0
    // and the checksum of the unpacked data.
    record += Le32(5) + Le32(5) + Le32(0) + Le32(test::Crc32("hello"));
    // The first byte marks raw data and three zero bytes fill the record up to 532 bytes: two
    // string fields of 256, four numbers of 4 and these 4.
    record += std::string { 1, 0, 0, 0 };
    bytes += record;
    // The checksum covers data and directory but not the trailer, so it is taken before the
    // trailer is added. 532 is the size of the single record and 5 the place where it starts,
    // right after "hello"; five numbers and 16 zero bytes make 36 bytes.
    const std::string trailer = Le32(test::Crc32(bytes)) + Le32(1) + Le32(1) + Le32(532) + Le32(5) + std::string(16, '\0');
    return bytes + trailer;
}

TEST_F(ArchiveReaderTest, HandMadeArchiveOpensAndTheWriterMakesTheSameBytes)
{
    const std::string bytes = HandMadeArchive();
    ASSERT_EQ(bytes.size(), 5u + 532u + 36u);
    ArchiveWriter writer;
    writer.CompressedDirectory = false;
    writer.Add("ab.txt", "hello", true);
    // Byte equality with the hand-made archive ties the writer to the format; the other tests
    // build their archives with it.
    EXPECT_EQ(writer.Build(), bytes);

    ASSERT_TRUE(archive.Open(Write(bytes)));
    ASSERT_EQ(archive.GetCount(), 1);
    const ArchiveEntry e = archive.GetEntry(0);
    EXPECT_EQ(e.FileName, "ab.txt");
    EXPECT_EQ(e.UncompressedSize, 5u);
    EXPECT_EQ(e.Offset, 0u);
    EXPECT_EQ(e.StoredRaw, 1);
    archive.ExtractAll(Out());
    EXPECT_EQ(ReadFileBytes(Out() + "/ab.txt"), "hello");
}

TEST_F(ArchiveReaderTest, BothDirectoryFormsAndBothEntryFormsExtract)
{
    std::string binary;
    // Steps through the values 0 to 250, so zero bytes and bytes above 127 occur, and 20000 bytes
    // need more than one 4096-byte block.
    for (int i = 0; i < 20000; ++i)
        binary += static_cast<char>((i * 7919) % 251);
    for (const bool compressed : { true, false }) {
        ArchiveWriter writer;
        writer.CompressedDirectory = compressed;
        writer.Add("raw.bin", binary, true).Add("packed.bin", binary).Add("empty", "").Add("empty-raw", "", true);
        TZLBArchive reader;
        ASSERT_TRUE(reader.Open(Write(writer.Build())));
        EXPECT_EQ(reader.GetCount(), 4);
        const std::string out = Out() + (compressed ? "1" : "0");
        reader.ExtractAll(out + "/");
        EXPECT_EQ(ReadFileBytes(out + "/raw.bin"), binary);
        EXPECT_EQ(ReadFileBytes(out + "/packed.bin"), binary);
        EXPECT_TRUE(std::filesystem::is_regular_file(out + "/empty"));
        EXPECT_EQ(std::filesystem::file_size(out + "/empty-raw"), 0u);
    }
}

TEST_F(ArchiveReaderTest, EmptyNameMissingFileAndClosedArchive)
{
    EXPECT_FALSE(archive.Open(""));
    EXPECT_ARCHIVE_ERROR(archive.GetCount(), "No archive is currently open");
    EXPECT_ARCHIVE_ERROR(archive.ExtractAll(Out()), "No archive is currently open");

    const std::string missing = (scratch.path() / "missing.x").string();
    EXPECT_ARCHIVE_ERROR(archive.Open(missing), "Archive file not found");
    EXPECT_EQ(archive.GetCount(), 0) << "the name stays recorded, with no entries";
    EXPECT_ARCHIVE_ERROR(archive.Open(scratch.path().string()), "Archive file not found");

    ASSERT_TRUE(archive.Open(Write(HandMadeArchive())));
    EXPECT_ARCHIVE_ERROR(archive.GetEntry(1), "Index out of bounds");
    EXPECT_ARCHIVE_ERROR(archive.GetEntry(-1), "Index out of bounds");
    archive.Close();
    EXPECT_ARCHIVE_ERROR(archive.GetCount(), "No archive is currently open");
}

TEST_F(ArchiveReaderTest, EveryChangedByteBeforeTheTrailerIsCorruption)
{
    const std::string good = HandMadeArchive();
    // The places are the first and last data byte, a byte of the name field, the first byte after
    // both string fields, and byte 536, the last before the trailer (573 - 37).
    for (const std::size_t at : { std::size_t(0), std::size_t(4), std::size_t(6), std::size_t(5 + 512), good.size() - 37 }) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        EXPECT_ARCHIVE_ERROR(archive.Open(Write(bad)), "The archive file appears to be corrupted");
        EXPECT_ARCHIVE_ERROR(archive.GetCount(), "No archive is currently open");
    }
    // Nothing at all, one byte less than a trailer, and a whole trailer whose checksum no longer
    // fits the data because the first byte is gone.
    for (const std::string& tiny : { std::string(), std::string(35, '\0'), good.substr(1) })
        EXPECT_ARCHIVE_ERROR(archive.Open(Write(tiny)), "The archive file appears to be corrupted");
}

TEST_F(ArchiveReaderTest, BadDirectoriesCannotBeRead)
{
    struct Case {
        const char* what;
        ArchiveWriter writer;
    };
    std::vector<Case> cases;
    // Each case starts from the same valid archive of two entries, so the change alone causes the
    // error.
    const auto add = [&](const char* what, auto change) {
        ArchiveWriter w;
        w.Add("a", "alpha").Add("b", "beta", true);
        change(w);
        cases.push_back({ what, std::move(w) });
    };
    add("negative count", [](ArchiveWriter& w) { w.Count = -1; });
    // 2147483647 records of 532 bytes would be about 1.1 terabytes, a product that does not fit 32
    // bits, so the count must be refused without reserving memory for it.
    add("huge count, compressed", [](ArchiveWriter& w) { w.Count = 0x7FFFFFFF; });
    add("huge count, raw", [](ArchiveWriter& w) { w.Count = 0x7FFFFFFF; w.CompressedDirectory = false; });
    add("one record too many, compressed", [](ArchiveWriter& w) { w.Count = 3; });
    add("one record too many, raw", [](ArchiveWriter& w) { w.Count = 3; w.CompressedDirectory = false; });
    // This is 256 below the 32-bit limit: adding a size of 256 or more in 32 bits would wrap to a
    // small offset that looks valid.
    add("offset past the end", [](ArchiveWriter& w) { w.DirectoryOffset = 0xFFFFFF00u; });
    add("truncated stream", [](ArchiveWriter& w) {
        w.DirectoryStored = test::Deflate(std::string(2 * 532, 'r')).substr(0, 10);
    });
    add("garbage stream", [](ArchiveWriter& w) { w.DirectoryStored = std::string(64, '\x55'); });
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The message is not the one for corruption: the checksum over the altered bytes is right,
        // and only reading the list fails.
        EXPECT_ARCHIVE_ERROR(archive.Open(Write(c.writer.Build())), "Unable to read archive file list");
        EXPECT_ARCHIVE_ERROR(archive.GetCount(), "No archive is currently open");
    }
}

TEST_F(ArchiveReaderTest, ADirectoryIsReadNoFurtherThanItsCount)
{
    for (const bool compressed : { true, false }) {
        ArchiveWriter writer;
        writer.CompressedDirectory = compressed;
        writer.Add("a", "alpha").Add("b", "beta", true);
        // A count below the real number is accepted, while one above it fails to open; the second
        // record then stays unknown to the reader.
        writer.Count = 1;
        TZLBArchive reader;
        ASSERT_TRUE(reader.Open(Write(writer.Build())));
        EXPECT_EQ(reader.GetCount(), 1);
        const std::string out = Out() + (compressed ? "1" : "0");
        reader.ExtractAll(out);
        EXPECT_EQ(ReadFileBytes(out + "/a"), "alpha");
        EXPECT_FALSE(std::filesystem::exists(out + "/b"));
    }
}

// A directory that claims far more records than it really holds stops at the first record
// that can never be extracted: little of it is inflated, and the extraction names it.
TEST_F(ArchiveReaderTest, ReadingStopsAtTheFirstRecordThatCannotBeExtracted)
{
    constexpr int kClaimed = 20000;
    struct Case {
        const char* what;
        std::string records;  // the first records; zeros follow up to kClaimed
        int count;            // records read
        const char* error;
    };
    const auto record = [](const std::string& name, std::uint32_t size, std::uint32_t offset, bool raw) {
        return ShortStringField(name) + ShortStringField("") + Le32(size) + Le32(size) + Le32(offset) + Le32(0)
            + std::string { char(raw ? 1 : 0), 0, 0, 0 };
    };
    // The count includes the bad record, which stays as the last entry; the error gives its
    // zero-based index. For "a name that climbs" record 0 is sound and record 1 is "..", so two
    // are read and File (1) is named.
    const Case cases[] = {
        { "zeroed records", "", 1, "File (0) is corrupt" },
        { "a name that climbs", record("ok", 0, 0, true) + record("..", 0, 0, true), 2, "File (1) is corrupt" },
        { "raw data past the end", record("ok", 0, 0, true) + record("big", 1u << 30, 0, true), 2, "File (1) is corrupt" },
        { "offset past the end", record("far", 1, 0xFFFFFFF0u, true), 1, "File (0) is corrupt" },
    };
    for (const bool compressed : { true, false }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (compressed ? ", compressed" : ", raw"));
            std::string records = c.records;
            // Zeros fill the list to 20000 x 532 = 10640000 bytes, so the claimed size is really
            // there and only the content ends the reading.
            records.resize(std::size_t(kClaimed) * 532, '\0');
            ArchiveWriter writer;
            writer.CompressedDirectory = compressed;
            writer.DirectoryStored = compressed ? test::Deflate(records) : records;
            writer.Count = kClaimed;
            TZLBArchive reader;
            int registryEvents = 0;
            reader.OnProgress = [&](const std::string& msg, std::int32_t) { registryEvents += msg == "Extracting archive registry"; };
            ASSERT_TRUE(reader.Open(Write(writer.Build())));
            EXPECT_EQ(reader.GetCount(), c.count);
            EXPECT_EQ(registryEvents, compressed ? 1 : 0) << "one block of the directory inflated";
            EXPECT_ARCHIVE_ERROR(reader.ExtractAll(Out()), c.error);
            // Even "ok", which comes before the bad record, is not written: the extraction refuses
            // before it creates anything.
            EXPECT_FALSE(std::filesystem::exists(Out()));
        }
    }
}

TEST_F(ArchiveReaderTest, InflatedDataPastTheDeclaredSizeIsIgnored)
{
    const std::string data(9000, 'l');
    ArchiveWriter writer;
    // The stream inflates to 9000 bytes; the last 808 are dropped. With a declared size of 0
    // everything is dropped, but the file is made and reported.
    writer.AddWith("long", data, [](auto& f) { f.UncompressedSize = 8192; });
    writer.AddWith("none", data, [](auto& f) { f.UncompressedSize = 0; });
    ASSERT_TRUE(archive.Open(Write(writer.Build())));
    std::vector<std::string> written;
    archive.OnFileExtracted = [&](const std::string& name) { written.push_back(name); };
    archive.ExtractAll(Out());
    EXPECT_EQ(ReadFileBytes(Out() + "/long"), data.substr(0, 8192));
    EXPECT_EQ(ReadFileBytes(Out() + "/none"), "");
    EXPECT_THAT(written, ElementsAre(Out() + "/long", Out() + "/none"));
}

TEST_F(ArchiveReaderTest, AFailingOpenedHandlerFailsTheOpen)
{
    // The handler runs once the list is loaded, so the count is already there. Its exception is
    // turned into the list error and the archive is closed again.
    archive.OnArchiveOpened = [](TZLBArchive& sender) {
        EXPECT_EQ(sender.GetCount(), 1);
        throw std::runtime_error("handler");
    };
    EXPECT_ARCHIVE_ERROR(archive.Open(Write(HandMadeArchive())), "Unable to read archive file list");
    EXPECT_ARCHIVE_ERROR(archive.GetCount(), "No archive is currently open");
}

TEST_F(ArchiveReaderTest, ProgressOfOpeningAndExtractingRoundsHalvesToEven)
{
    std::vector<std::pair<std::string, int>> events;
    archive.OnProgress = [&](const std::string& msg, std::int32_t pct) { events.emplace_back(msg, pct); };
    ArchiveWriter writer;
    writer.Add("eight", std::string(8 * 4096, 'e')).Add("nothing", "").Add("tiny", "t", true);
    const std::string file = Write(writer.Build());
    ASSERT_TRUE(archive.Open(file));
    // The open closes first; the directory is 3 x 532 bytes, one block.
    EXPECT_THAT(events, ElementsAre(Pair("", 0), Pair("Extracting archive registry", 100), Pair(file, 0)));

    events.clear();
    archive.ExtractAll(Out());
    const std::string e = "Extracting eight";
    // Eight blocks of 4096 bytes add 12.5 percent each, and halves go to the even neighbour: 12.5
    // gives 12, 37.5 gives 38, 62.5 gives 62 and 87.5 gives 88. The entry "nothing" has no block
    // and so no event; the end is marked by the archive's name with 0.
    EXPECT_THAT(events, ElementsAre(Pair(e, 12), Pair(e, 25), Pair(e, 38), Pair(e, 50), Pair(e, 62), Pair(e, 75),
                                    Pair(e, 88), Pair(e, 100), Pair("Extracting tiny", 100), Pair(file, 0)));
    events.clear();
    archive.Close();
    EXPECT_THAT(events, ElementsAre(Pair("", 0)));
}

TEST_F(ArchiveReaderTest, StoredPathsWithExtractWithPath)
{
    ArchiveWriter writer;
    writer.AddWith("deep.txt", "deep", [](auto& f) { f.Path = "\\sub\\\\inner\\"; });
    writer.AddWith("top.txt", "top", [](auto& f) { f.Path = "sub"; });
    ASSERT_TRUE(archive.Open(Write(writer.Build())));
    std::vector<std::string> written;
    archive.OnFileExtracted = [&](const std::string& name) { written.push_back(name); };

    archive.ExtractAll(Out() + "//");
    EXPECT_EQ(ReadFileBytes(Out() + "/deep.txt"), "deep") << "paths are ignored unless asked for";

    written.clear();
    archive.ExtractWithPath = true;
    archive.ExtractAll(Out() + "/");
    EXPECT_EQ(ReadFileBytes(Out() + "/sub/inner/deep.txt"), "deep");
    EXPECT_EQ(ReadFileBytes(Out() + "/sub/top.txt"), "top");
    EXPECT_THAT(written, ElementsAre(Out() + "/sub/inner/deep.txt", Out() + "/sub/top.txt"));

    // Without a final separator the stored path still goes below the destination, not beside it.
    archive.ExtractAll(Out());
    EXPECT_FALSE(std::filesystem::exists(Out() + "sub"));
}

TEST_F(ArchiveReaderTest, ReplaceHandlerDecidesAboutExistingFiles)
{
    ArchiveWriter writer;
    writer.Add("a.txt", "new").Add("b.txt", "new");
    ASSERT_TRUE(archive.Open(Write(writer.Build())));
    // The old text is longer than the new, so a file opened without truncation would keep its
    // tail.
    scratch.write("out/a.txt", "old a, longer than new");
    scratch.write("out/b.txt", "old b");

    archive.ExtractAll(Out());
    EXPECT_EQ(ReadFileBytes(Out() + "/a.txt"), "new") << "no handler: overwritten and truncated";

    scratch.write("out/a.txt", "old a");
    std::vector<std::string> asked, extracted;
    archive.OnReplaceFile = [&](const std::string& name, bool& replace) {
        // The flag starts out false, so a handler that leaves it alone keeps the existing file.
        EXPECT_FALSE(replace);
        asked.push_back(name);
        replace = name.ends_with("b.txt");
    };
    archive.OnFileExtracted = [&](const std::string& name) { extracted.push_back(name); };
    archive.ExtractAll(Out());
    EXPECT_EQ(ReadFileBytes(Out() + "/a.txt"), "old a");
    EXPECT_EQ(ReadFileBytes(Out() + "/b.txt"), "new");
    EXPECT_THAT(asked, ElementsAre(Out() + "/a.txt", Out() + "/b.txt"));
    // A kept file is no error and is not reported as extracted. b.txt held "new" already, so this
    // list shows that it was written again.
    EXPECT_THAT(extracted, ElementsAre(Out() + "/b.txt"));
}

TEST_F(ArchiveReaderTest, NamesInTheAnsiCodePageBecomeUtf8)
{
    ArchiveWriter writer;
    // 0xFC is the u umlaut and 0x80 the euro sign in Windows-1252. The second name is valid UTF-8
    // already and must not be converted twice. The literal is broken before "ck" because the c
    // would be read as another hex digit.
    writer.Add("b\xFC" "ck\x80.txt", "1").Add("gr\xC3\xBC\xC3\x9F.txt", "2");
    ASSERT_TRUE(archive.Open(Write(writer.Build())));
    archive.ExtractAll(Out());
    EXPECT_EQ(ReadFileBytes(Out() + "/b\xC3\xBC" "ck\xE2\x82\xAC.txt"), "1");
    EXPECT_EQ(ReadFileBytes(Out() + "/gr\xC3\xBC\xC3\x9F.txt"), "2");
}

TEST_F(ArchiveReaderTest, CheckCrcCatchesAWrongChecksumOnlyWhenOn)
{
    ArchiveWriter writer;
    writer.Add("ok", "fine").AddWith("bad", "data", [](auto& f) { f.Crc = 12345u; });
    ASSERT_TRUE(archive.Open(Write(writer.Build())));
    archive.ExtractAll(Out());
    archive.CheckCRC = true;
    EXPECT_ARCHIVE_ERROR(archive.ExtractAll(Out()), "File (1) is corrupt");
    EXPECT_EQ(ReadFileBytes(Out() + "/bad"), "data") << "a failed file stays on disk";
}

// An entry whose target is the archive itself, under its own name or a second link to it.
TEST_F(ArchiveReaderTest, AnEntryNeverOverwritesItsOwnArchive)
{
    ArchiveWriter writer;
    // The order matters, since the error names the index: 1 for "a.x" when extracting beside the
    // archive, 2 for "link.x" in the second run.
    writer.Add("first", "1").Add("a.x", "clobber").Add("link.x", "clobber").Add("last", "2");
    const std::string file = Write(writer.Build());
    const std::string bytes = ReadFileBytes(file);
    ASSERT_TRUE(archive.Open(file));
    EXPECT_ARCHIVE_ERROR(archive.ExtractAll(scratch.path().string()),
                         "File (1) would overwrite the archive it comes from: " + file);
    EXPECT_EQ(ReadFileBytes(file), bytes);

    std::filesystem::create_directory(Out());
    // A hard link is the archive under another path, so comparing names would miss it. The copy
    // has the archive's name but is a separate file, and may be replaced.
    std::filesystem::create_hard_link(file, Out() + "/link.x");
    std::filesystem::copy_file(file, Out() + "/a.x");
    // Entry 1 has already been written when entry 2 is refused, so this check is made file by
    // file.
    EXPECT_ARCHIVE_ERROR(archive.ExtractAll(Out()), "File (2) would overwrite the archive it comes from: " + Out() + "/link.x");
    EXPECT_EQ(ReadFileBytes(file), bytes);
    EXPECT_EQ(ReadFileBytes(Out() + "/a.x"), "clobber") << "another file of that name is overwritten";
}

}
}
