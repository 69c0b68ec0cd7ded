/*
 * Checks how file names written with backslashes or in the wrong case are matched to what is on
 * disk. The fixture writes two files into a scratch folder, and the tests ask for them under other
 * spellings.
 */
#include "platform/FileResolver.h"

#include "support/ScratchDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace fab;

class FileResolverTest : public testing::Test {
protected:
    void SetUp() override
    {
        scratch.write("Graphics/Sub/Skin.BMP", "x");
        scratch.write("Config.WYV", "x");
    }
    test::ScratchDir scratch;
    // Bound from scratch, so scratch must stay declared above it.
    const fs::path& root = scratch.path();
};

TEST_F(FileResolverTest, ResolvesBackslashesAndCase)
{
    const std::string base = root.string();
    // A name that is not on disk still comes back, with its backslashes turned into slashes, as
    // the nowhere case shows.
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        { base + "/Config.WYV", base + "/Config.WYV" },
        { base + "/config.wyv", base + "/Config.WYV" },
        { base + "\\graphics\\sub\\skin.bmp", base + "/Graphics/Sub/Skin.BMP" },
        { base + "/GRAPHICS/./Sub/SKIN.bmp", base + "/Graphics/Sub/Skin.BMP" },
        { base + "/Graphics/missing.bmp", base + "/Graphics/missing.bmp" },
        { base + "\\nowhere\\skin.bmp", base + "/nowhere/skin.bmp" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveFile(c.name), c.expected) << c.name;
}

TEST_F(FileResolverTest, ExistenceIsForFilesOnly)
{
    EXPECT_TRUE(FileExistsResolved(root.string() + "\\GRAPHICS\\sub\\skin.bmp"));
    // The name does match Graphics, but that is a folder.
    EXPECT_FALSE(FileExistsResolved(root.string() + "/graphics"));
    EXPECT_FALSE(FileExistsResolved(""));
    EXPECT_TRUE(IsAbsoluteName("\\x"));
    EXPECT_FALSE(IsAbsoluteName("Graphics\\x"));
}
