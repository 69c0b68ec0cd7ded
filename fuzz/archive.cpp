// Arbitrary bytes as an archive: opened and extracted with every option, and unpacked as a
// project. Nothing may crash, hang, grow without bound or appear outside the work folder.
#include "package/ProjectUnpack.h"
#include "package/TempFolder.h"
#include "package/ZLIBArchive.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr std::uint64_t kFuzzLimit = 64ull << 20;
// The work folder lies a few levels down, so that a climb out of it lands where it is seen.
const char* const kLevels[] = { "a", "b", "c" };

const std::string& Root()
{
    static const std::string root = [] {
        std::string pattern = "/tmp/fuzz-archive.XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::string path = pattern;
        for (const char* level : kLevels) {
            path += std::string("/") + level;
            mkdir(path.c_str(), 0700);
        }
        return pattern;
    }();
    return root;
}

// Each level holds nothing but the next one (and, at the bottom, the work folder).
void CheckNothingEscaped()
{
    std::string path = Root();
    for (std::size_t i = 0; i <= std::size(kLevels); ++i) {
        const std::string expected = i < std::size(kLevels) ? kLevels[i] : "work";
        DIR* dir = opendir(path.c_str());
        if (!dir)
            std::abort();
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name != expected) {
                std::fprintf(stderr, "written outside the work folder: %s/%s\n", path.c_str(), name.c_str());
                std::abort();
            }
        }
        closedir(dir);
        if (i < std::size(kLevels))
            path += std::string("/") + kLevels[i];
    }
}

// The trailer's checksum made right, so that the input reaches the directory and the entries.
void FixChecksum(std::string& bytes)
{
    if (bytes.size() < 36)
        return;
    const auto body = bytes.size() - 36;
    const auto crc = static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(body)));
    for (int i = 0; i < 4; ++i)
        bytes[body + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i) & 0xFF);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string work = Root();
    for (const char* level : kLevels)
        work += std::string("/") + level;
    work += "/work";
    mkdir(work.c_str(), 0700);

    std::string bytes(reinterpret_cast<const char*>(data), size);
    FixChecksum(bytes);
    const std::string file = work + "/Data.Wyv";
    std::ofstream(file, std::ios::binary) << bytes;

    try {
        fab::TZLBArchive archive;
        archive.ExtractWithPath = true;
        archive.CheckCRC = true;
        archive.ExtractLimit = kFuzzLimit;
        std::vector<std::string> seen;
        archive.OnProgress = [&](const std::string& msg, std::int32_t pct) {
            if (pct < 0 || pct > 100)
                std::abort();
            seen.push_back(msg);
        };
        if (archive.Open(file))
            archive.ExtractAll(work + "/out/");
    } catch (const std::exception&) {
    }
    try {
        fab::ExtractProject(file, kFuzzLimit);
    } catch (const std::exception&) {
    }
    CheckNothingEscaped();
    fab::DeleteFolder(work);
    return 0;
}
