// Extraction: every entry is written below the destination folder through descriptors opened
// without following symbolic links, so that no name, stored path or link leads outside it.
#include "package/BulkData.h"
#include "package/FileHandle.h"
#include "package/InflateStream.h"
#include "package/ZLIBArchive.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fab {

namespace {

constexpr std::size_t kDataBlock = 4096;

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
    std::uint32_t crc = 0;
    const auto block = std::make_unique_for_overwrite<char[]>(kBulkChunk);
    for (std::uint64_t offset = 0;;) {
        const std::int64_t got = ReadAt(in.get(), offset, block.get(), kBulkChunk);
        if (got < 0)
            throw EArchiveError("the written file cannot be read back");
        if (got == 0)
            return crc;
        crc = UpdateCrc32(crc, block.get(), static_cast<std::size_t>(got));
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
    // A file made just now is empty already; truncating it anyway would make the file system
    // write it out when it is closed.
    if (written.st_size != 0 && ::ftruncate(out.get(), 0) != 0)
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
    if (e.UncompressedSize == 0)
        return;
    // A progress handler sees every 4096-byte block as it is written. Without one, the same
    // bytes move in larger runs: the blocks are not visible then.
    const bool blockwise = static_cast<bool>(OnProgress);
    if (e.StoredRaw != 0) {
        if (blockwise)
            DeliverBlocks(e, target, index, kDataBlock, [&](char* block, std::size_t ask, std::uint64_t at) {
                const std::int64_t n = ReadAt(archive, e.Offset + at, block, ask);
                return n < 0 ? std::size_t(0) : static_cast<std::size_t>(n);
            });
        else
            CopyRawData(archive, e, target, index);
        return;
    }
    if (!blockwise && InflateWholeEntry(archive, bodySize, e, target, index))
        return;
    InflateStream in(archive, e.Offset, bodySize);
    DeliverBlocks(e, target, index, blockwise ? kDataBlock : kBulkChunk,
                  [&](char* block, std::size_t ask, std::uint64_t) { return in.Read(block, ask); });
    // Inflated data past the declared size is never written. A stream that ends right there
    // still has to end with the right checksum.
    try {
        in.HasMoreData();
    } catch (const EInflateError&) {
        throw Corrupt(index);
    }
}

// Asks read for the entry's bytes in runs of chunk (a multiple of the 4096-byte block, but
// the last), writes what each delivers, and stops with "corrupt" at the first short run.
template<typename Read>
void TZLBArchive::DeliverBlocks(const ArchiveEntry& e, int target, std::int32_t index, std::size_t chunk, Read read)
{
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, e.UncompressedSize));
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    std::uint64_t at = 0;
    for (std::uint64_t remaining = e.UncompressedSize; remaining > 0;) {
        const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, remaining));
        std::size_t got = 0;
        try {
            got = read(buffer.get(), ask, at);
            Advance(got);
            WriteAll(target, buffer.get(), got, "the extracted file");
        } catch (...) {
            throw Corrupt(index);
        }
        ExtractLimit -= std::min<std::uint64_t>(got, ExtractLimit);
        if (got < ask)
            throw Corrupt(index);
        remaining -= ask;
        at += ask;
        if (Interrupted && Interrupted())
            throw EExtractInterrupted("The extraction was interrupted");
    }
}

void TZLBArchive::CopyRawData(int archive, const ArchiveEntry& e, int target, std::int32_t index)
{
    constexpr std::uint64_t kRun = std::uint64_t(16) << 20;
    for (std::uint64_t at = 0; at < e.UncompressedSize;) {
        const std::uint64_t ask = std::min<std::uint64_t>(kRun, e.UncompressedSize - at);
        std::uint64_t got = 0;
        try {
            got = CopyFileRange(archive, e.Offset + at, target, ask);
        } catch (...) {
            throw Corrupt(index);
        }
        ProgressPosition += static_cast<std::int64_t>(got);
        ExtractLimit -= std::min<std::uint64_t>(got, ExtractLimit);
        if (got < ask)
            throw Corrupt(index);
        at += ask;
        if (Interrupted && Interrupted())
            throw EExtractInterrupted("The extraction was interrupted");
    }
}

// An entry of moderate size whose record gives its stream's length is inflated in one call;
// false when that does not give exactly the entry (the stream is damaged, short or longer, or
// the length is wrong), and the stream is then read again block by block, which decides.
bool TZLBArchive::InflateWholeEntry(int archive, std::uint64_t bodySize, const ArchiveEntry& e, int target, std::int32_t index)
{
    constexpr std::uint64_t kWholeLimit = std::uint64_t(64) << 20;
    const std::uint64_t stored = e.CompressedSize;
    if (e.UncompressedSize > kWholeLimit || stored == 0 || stored > kWholeLimit || stored > bodySize - e.Offset)
        return false;
    const auto in = std::make_unique_for_overwrite<char[]>(stored);
    if (ReadAt(archive, e.Offset, in.get(), stored) != static_cast<std::int64_t>(stored))
        return false;
    const auto out = std::make_unique_for_overwrite<char[]>(e.UncompressedSize);
    if (!InflateWhole(in.get(), stored, out.get(), e.UncompressedSize))
        return false;
    try {
        WriteAll(target, out.get(), e.UncompressedSize, "the extracted file");
    } catch (...) {
        throw Corrupt(index);
    }
    ProgressPosition += e.UncompressedSize;
    ExtractLimit -= std::min<std::uint64_t>(e.UncompressedSize, ExtractLimit);
    if (Interrupted && Interrupted())
        throw EExtractInterrupted("The extraction was interrupted");
    return true;
}

}
