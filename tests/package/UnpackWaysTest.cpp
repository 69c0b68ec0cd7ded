// The unpacking of a project keeps inner archives up to 256 MiB in memory and writes the
// entries of an archive several at once; what it leaves must be what the plain unpacking
// leaves, which opens, extracts block by block and deletes each archive in turn.
#include "package/ProjectUnpack.h"
#include "package/ZLIBArchive.h"
#include "support/ArchiveWriter.h"
#include "support/FolderContents.h"
#include "support/ScratchDir.h"

#include <filesystem>
#include <glib.h>
#include <gtest/gtest.h>
#include <map>

namespace fab {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFile;
using test::ArchiveWriter;
using test::FilesBelow;
using test::Outcome;

constexpr std::uint32_t KeepLimit = 256u << 20;

// The unpacking as plainly as it can be done: one archive after another, each entry in
// 4096-byte blocks, every archive through the disk.
void ExtractBlockwise(const std::string& archive, const std::string& folder)
{
    TZLBArchive reader;
    reader.OnProgress = [](const std::string&, std::int32_t) {};
    reader.Open(archive);
    reader.ExtractAll(folder);
    reader.Close();
}

bool IsArchiveName(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot != std::string::npos && g_ascii_strcasecmp(name.c_str() + dot, ".x") == 0;
}

void PlainNested(const fs::path& archive)
{
    const fs::path target = archive.parent_path() / archive.stem();
    fs::create_directories(target);
    ExtractBlockwise(archive.string(), target.string());
    for (const auto& entry : fs::directory_iterator(target))
        if (IsArchiveName(entry.path().filename().string()))
            PlainNested(entry.path());
    fs::remove(archive);
}

void PlainUnpack(const fs::path& saved)
{
    const fs::path folder = saved.parent_path();
    ExtractBlockwise(saved.string(), folder.string());
    ExtractBlockwise((folder / "gfx.x").string(), (folder / "Graphics/").string());
    fs::remove(folder / "gfx.x");
    if (fs::exists(folder / "snd.x")) {
        ExtractBlockwise((folder / "snd.x").string(), (folder / "Sounds/").string());
        fs::remove(folder / "snd.x");
    }
    if (fs::exists(folder / "Additional.x"))
        PlainNested(folder / "Additional.x");
}

// An inner archive of exactly size bytes holding one file; the bytes before the file's data
// belong to no entry.
std::string InnerArchiveOfSize(const std::string& file, const std::string& data, std::size_t size)
{
    const auto build = [&](std::size_t gap) {
        ArchiveWriter writer;
        writer.CompressedDirectory = false;
        ArchiveFile f;
        f.Name = file;
        f.Data = data;
        f.Raw = true;
        f.Stored = std::string(gap, '\0') + data;
        f.Offset = static_cast<std::uint32_t>(gap);
        writer.Add(std::move(f));
        return writer.Build();
    };
    const std::size_t bare = build(0).size();
    std::string bytes = build(size - bare);
    EXPECT_EQ(bytes.size(), size);
    return bytes;
}

// An entry holding an inner archive; a large one is deflated once for every test.
ArchiveFile InnerEntry(const std::string& name, const std::string& archive, bool raw)
{
    static std::map<const std::string*, std::string> deflated;
    ArchiveFile f;
    f.Name = name;
    f.Data = archive;
    f.Raw = raw;
    if (!raw) {
        auto found = deflated.find(&archive);
        if (found == deflated.end())
            found = deflated.emplace(&archive, test::Deflate(archive, 1)).first;
        f.Stored = found->second;
    }
    return f;
}

class UnpackWaysTest : public testing::Test {
protected:
    Outcome Unpack(const std::string& project, bool plain)
    {
        const fs::path folder = scratch.path() / (plain ? "plain" : "fast");
        fs::remove_all(folder);
        const fs::path saved = scratch.write((plain ? "plain" : "fast") + std::string("/Data.Wyv"), project);
        Outcome outcome;
        try {
            if (plain)
                PlainUnpack(saved);
            else
                ExtractProject(saved.string());
        } catch (const std::exception& e) {
            outcome.Error = e.what();
        }
        outcome.Files = FilesBelow(folder, 1u << 20);
        fs::remove_all(folder);
        return outcome;
    }
    Outcome ExpectAsPlain(const std::string& project)
    {
        const Outcome plain = Unpack(project, true);
        EXPECT_EQ(Unpack(project, false), plain);
        return plain;
    }
    test::ScratchDir scratch;
};

// Two copies of an inner archive, the first or the second too large to be kept in memory: the
// later is unpacked, and neither is left beside the description.
TEST_F(UnpackWaysTest, TheLaterOfTwoInnerArchivesOfOneNameIsUnpacked)
{
    static const std::string small = InnerArchiveOfSize("first.bin", "first", 1000);
    static const std::string kept = InnerArchiveOfSize("kept.bin", "kept", KeepLimit);
    static const std::string large = InnerArchiveOfSize("large.bin", "large", KeepLimit + 1);
    struct Case {
        const char* inner;
        const std::string* first;
        const std::string* second;
        bool raw;
        const char* expected;
    } cases[] = {
        { "gfx.x", &small, &large, false, "large.bin" },
        { "gfx.x", &large, &small, false, "first.bin" },
        { "gfx.x", &large, &kept, true, "kept.bin" },
        { "snd.x", &small, &large, false, "large.bin" },
        { "Additional.x", &small, &large, false, "large.bin" },
        { "nested", &small, &large, false, "large.bin" },
        { "nested", &small, &kept, false, "kept.bin" },
    };
    for (const Case& c : cases) {
        const std::string inner = c.inner;
        SCOPED_TRACE(testing::Message() << inner << ", second copy " << c.expected << (c.raw ? ", raw" : ""));
        ArchiveWriter project;
        project.Add("Config.WYV", "[Main]");
        if (inner != "gfx.x")
            project.Add("gfx.x", InnerArchiveOfSize("skin.bmp", "BM", 1000));
        if (inner == "nested") {
            ArchiveWriter additional;
            additional.Add(InnerEntry("Help.x", *c.first, c.raw)).Add(InnerEntry("Help.x", *c.second, c.raw));
            project.Add("Additional.x", additional.Build(), true);
        } else {
            project.Add(InnerEntry(inner, *c.first, c.raw)).Add(InnerEntry(inner, *c.second, c.raw));
        }
        const Outcome plain = ExpectAsPlain(project.Build());
        EXPECT_EQ(plain.Error, "");
        bool found = false;
        for (const auto& [name, bytes] : plain.Files) {
            found = found || fs::path(name).filename() == c.expected;
            EXPECT_FALSE(IsArchiveName(name)) << name << " is left";
        }
        EXPECT_TRUE(found);
    }
}

// Entries whose stored names differ but which make one file, beside the description and in
// the inner archives.
TEST_F(UnpackWaysTest, EntriesOfOneFileAreWrittenInTheirOrder)
{
    ArchiveWriter graphics;
    graphics.Add("\xC3\xA9.bmp", std::string(3000000, 'g')).Add("\xE9.bmp", "second").Add("skin.bmp", "BM");
    ArchiveWriter project;
    project.Add("Config.WYV", "[Main]")
        .Add("\xC3\xA9.txt", std::string(3000000, 'a'))
        .Add("\xE9.txt", "second")
        .Add("gfx.x", graphics.Build());
    for (int run = 0; run < 5; ++run) {
        const Outcome plain = ExpectAsPlain(project.Build());
        ASSERT_EQ(plain.Files.at("\xC3\xA9.txt"), "second");
        ASSERT_EQ(plain.Files.at("Graphics/\xC3\xA9.bmp"), "second");
    }
}

}
}
