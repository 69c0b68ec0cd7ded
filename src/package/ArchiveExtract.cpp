// Extraction: every entry is written below the destination folder through descriptors opened
// without following symbolic links, so that no name, stored path or link leads outside it.
#include "package/FileHandle.h"
#include "package/InflateStream.h"
#include "package/ZLIBArchive.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace fab {

namespace {

constexpr std::size_t kDataBlock = 4096;
constexpr std::size_t kCrcBlock = 10240;

EArchiveError Corrupt(std::int32_t index)
{
    return EArchiveError("File (" + std::to_string(index) + ") is corrupt");
}

EArchiveError NoDestination()
{
    return EArchiveError("Unable to create destination path");
}

// Every run of "/" becomes one, and one final "/" goes.
std::string NormalizeFolder(const std::string& folder)
{
    std::string out;
    for (const char c : folder) {
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out.empty() ? std::string(".") : out;
}

// Opens the destination (made with its parents when missing), then each stored folder below
// it, never through a symbolic link.
UniqueFd OpenFolders(const std::string& destination, const std::vector<std::string>& folders)
{
    if (g_mkdir_with_parents(destination.c_str(), 0777) != 0)
        throw NoDestination();
    UniqueFd dir(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        throw NoDestination();
    for (const std::string& folder : folders) {
        if (::mkdirat(dir.get(), folder.c_str(), 0777) != 0 && errno != EEXIST)
            throw NoDestination();
        UniqueFd next(::openat(dir.get(), folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next)
            throw NoDestination();
        dir = std::move(next);
    }
    return dir;
}

std::uint32_t FileCrc(int dir, const std::string& name)
{
    UniqueFd in(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in)
        throw EArchiveError("the written file cannot be read back");
    uLong crc = crc32(0L, Z_NULL, 0);
    char block[kCrcBlock];
    for (std::uint64_t offset = 0;;) {
        const std::int64_t got = ReadAt(in.get(), offset, block, sizeof block);
        if (got < 0)
            throw EArchiveError("the written file cannot be read back");
        if (got == 0)
            return static_cast<std::uint32_t>(crc);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block), static_cast<uInt>(got));
        offset += static_cast<std::uint64_t>(got);
    }
}

}

void TZLBArchive::ExtractAll(const std::string& destination)
{
    if (ArchiveName.empty())
        throw EArchiveError("No archive is currently open");
    UniqueFd archive(::open(ArchiveName.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!archive || ::fstat(archive.get(), &st) != 0)
        throw EArchiveError("Unable to open file (" + ArchiveName + ")");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t bodySize = size >= kTrailerSize ? size - kTrailerSize : 0;
    try {
        CheckEntries(bodySize);
        for (std::size_t i = 0; i < Entries.size(); ++i) {
            if (Interrupted && Interrupted())
                throw EExtractInterrupted("The extraction was interrupted");
            ExtractEntry(archive.get(), bodySize, static_cast<std::int32_t>(i), destination);
        }
    } catch (...) {
        archive.reset();
        ProgressState = 5;
        DoProgress();
        throw;
    }
    archive.reset();
    ProgressState = 5;
    DoProgress();
}

// Refuses, before anything is written, every entry that could leave the destination, whose
// data lies outside the file, or that would take the extraction past its limit.
void TZLBArchive::CheckEntries(std::uint64_t bodySize) const
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const ArchiveEntry& e = Entries[i];
        const auto index = static_cast<std::int32_t>(i);
        if (!IsExtractableRecord(e, bodySize) || (ExtractWithPath && !SplitStoredPath(e.FilePath)))
            throw Corrupt(index);
        total += e.UncompressedSize;
        if (total > ExtractLimit)
            throw Corrupt(index);
    }
}

void TZLBArchive::ExtractEntry(int archive, std::uint64_t bodySize, std::int32_t index, const std::string& destination)
{
    const ArchiveEntry& e = Entries[static_cast<std::size_t>(index)];
    std::vector<std::string> folders;
    if (ExtractWithPath) {
        const auto stored = SplitStoredPath(e.FilePath);
        for (const std::string& folder : stored.value())
            folders.push_back(ArchiveTextToUtf8(folder));
    }
    std::string folderText = NormalizeFolder(destination);
    const UniqueFd dir = OpenFolders(folderText, folders);
    for (const std::string& folder : folders)
        folderText += "/" + folder;
    const std::string name = ArchiveTextToUtf8(e.FileName);
    const std::string target = folderText + "/" + name;

    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && OnReplaceFile) {
        bool replace = false;
        OnReplaceFile(target, replace);
        if (!replace)
            return;
    }
    UniqueFd out(::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out)
        throw std::runtime_error("Cannot create file \"" + target + "\". " + std::strerror(errno));
    // Truncating the archive being read would destroy the entries still to come.
    struct stat written {}, source {};
    if (::fstat(out.get(), &written) == 0 && ::fstat(archive, &source) == 0 && written.st_dev == source.st_dev
        && written.st_ino == source.st_ino)
        throw EArchiveError("File (" + std::to_string(index) + ") would overwrite the archive it comes from: " + target);
    if (::ftruncate(out.get(), 0) != 0)
        throw std::runtime_error("Cannot create file \"" + target + "\". " + std::strerror(errno));

    StartProgress(1, e.UncompressedSize, "Extracting " + name);
    CopyEntryData(archive, bodySize, e, out.get(), index);
    if (CheckCRC && FileCrc(dir.get(), name) != e.Crc)
        throw Corrupt(index);
    if (::close(out.release()) != 0)
        throw Corrupt(index);
    if (OnFileExtracted)
        OnFileExtracted(target);
}

void TZLBArchive::CopyEntryData(int archive, std::uint64_t bodySize, const ArchiveEntry& e, int target, std::int32_t index)
{
    std::optional<InflateStream> in;
    if (e.StoredRaw == 0)
        in.emplace(archive, e.Offset, bodySize);
    std::uint64_t at = e.Offset;
    std::uint64_t remaining = e.UncompressedSize;
    char block[kDataBlock];
    while (remaining > 0) {
        const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(kDataBlock, remaining));
        std::size_t got = 0;
        try {
            if (in) {
                got = in->Read(block, ask);
            } else {
                const std::int64_t n = ReadAt(archive, at, block, ask);
                got = n < 0 ? 0 : static_cast<std::size_t>(n);
                at += got;
            }
            Advance(got);
            WriteAll(target, block, got, "the extracted file");
        } catch (...) {
            throw Corrupt(index);
        }
        ExtractLimit -= std::min<std::uint64_t>(got, ExtractLimit);
        if (got < ask)
            throw Corrupt(index);
        remaining -= ask;
        if (Interrupted && Interrupted())
            throw EExtractInterrupted("The extraction was interrupted");
    }
    // Inflated data past the declared size is never written. A stream that ends right there
    // still has to end with the right checksum.
    try {
        if (in && e.UncompressedSize > 0)
            in->HasMoreData();
    } catch (const EInflateError&) {
        throw Corrupt(index);
    }
}

}
