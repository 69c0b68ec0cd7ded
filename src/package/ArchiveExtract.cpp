// Extraction: every entry is written below the destination folder through descriptors opened
// without following symbolic links, so that no name, stored path or link leads outside it.
#include "package/BulkData.h"
#include "package/FileHandle.h"
#include "package/InflateStream.h"
#include "package/ZLIBArchive.h"
#include "platform/CallbackGuard.h"
#include "platform/GObjectPtr.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <memory>
#include <optional>
#include <set>
#include <thread>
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

// Two stored names meet one file when they are written under the same name, as the Windows-1252
// and the UTF-8 spelling of one name are, or would be on a file system that folds case or
// normalises its names. Entries of one file are written in their order, so that the later
// replaces the earlier.
std::string TargetKey(const std::string& storedName)
{
    // Most names are ASCII, where both come down to the letters' case.
    if (std::all_of(storedName.begin(), storedName.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string key = storedName;
        for (char& c : key)
            c = g_ascii_tolower(c);
        return key;
    }
    const std::string name = ArchiveTextToUtf8(storedName);
    const GCharPtr normal(g_utf8_normalize(name.data(), static_cast<gssize>(name.size()), G_NORMALIZE_ALL));
    if (!normal)
        return name;
    const GCharPtr folded(g_utf8_casefold(normal.get(), -1));
    return folded.get();
}

}

void TZLBArchive::ExtractAll(const std::string& destination)
{
    if (ArchiveName.empty())
        throw EArchiveError("No archive is currently open");
    std::optional<ArchiveSource> source;
    if (m_memory.Data) {
        source.emplace(m_memory);
    } else {
        UniqueFd archive(::open(ArchiveName.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        if (!archive || ::fstat(archive.get(), &st) != 0)
            throw EArchiveError("Unable to open file (" + ArchiveName + ")");
        source.emplace(std::move(archive), st);
    }
    const std::uint64_t size = source->Size();
    const std::uint64_t bodySize = size >= kTrailerSize ? size - kTrailerSize : 0;
    try {
        const std::uint64_t total = CheckEntries(bodySize);
        if (CanExtractInParallel()) {
            ExtractAllInParallel(*source, bodySize, total, destination);
        } else {
            for (std::size_t i = 0; i < Entries.size(); ++i) {
                StopIfInterrupted();
                ExtractEntry(*source, bodySize, static_cast<std::int32_t>(i), destination);
            }
        }
    } catch (...) {
        source.reset();
        ProgressState = 5;
        DoProgress();
        throw;
    }
    source.reset();
    ProgressState = 5;
    DoProgress();
}

// Refuses, before anything is written, every entry that could leave the destination, whose
// data lies outside the file, or that would take the extraction past its limit. Returns the
// bytes all entries hold together.
std::uint64_t TZLBArchive::CheckEntries(std::uint64_t bodySize) const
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
    return total;
}

bool TZLBArchive::CanExtractInParallel() const
{
    if (!ExtractInParallel || Entries.size() < 2 || OnProgress || OnReplaceFile || OnFileExtracted || ExtractWithPath)
        return false;
    std::set<std::string> targets;
    for (const ArchiveEntry& e : Entries) {
        if (!targets.insert(TargetKey(e.FileName)).second)
            return false;
    }
    return true;
}

// A few threads take the entries in order. The limit covers every entry already (CheckEntries
// has seen to that), so it is lowered once for all of them.
void TZLBArchive::ExtractAllInParallel(const ArchiveSource& source, std::uint64_t bodySize, std::uint64_t total,
                                       const std::string& destination)
{
    constexpr std::size_t kMaxThreads = 4;
    const std::size_t count = Entries.size();
    std::vector<std::exception_ptr> errors(count);
    std::atomic<std::size_t> next { 0 };
    std::atomic<std::size_t> firstFailure { count };
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            if (i > firstFailure.load())
                return;
            try {
                StopIfInterrupted();
                ExtractEntry(source, bodySize, static_cast<std::int32_t>(i), destination);
            } catch (...) {
                errors[i] = std::current_exception();
                for (std::size_t seen = firstFailure.load(); i < seen && !firstFailure.compare_exchange_weak(seen, i);) { }
            }
        }
    };
    m_parallel = true;
    {
        std::vector<std::jthread> threads;
        const std::size_t helpers = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), kMaxThreads);
        for (std::size_t t = 1; t < std::min(helpers, count); ++t)
            threads.emplace_back(work);
        work();
    }
    m_parallel = false;
    ExtractLimit -= std::min(total, ExtractLimit);
    if (firstFailure.load() < count)
        std::rethrow_exception(errors[firstFailure.load()]);
}

// Where the bytes of one entry go: its file, or the buffer it is kept in.
struct TZLBArchive::EntrySink {
    int Fd = -1;
    char* Memory = nullptr;  // room for the entry's whole size
    std::size_t Written = 0;

    void Write(const char* data, std::size_t size)
    {
        if (Memory)
            std::memcpy(Memory + Written, data, size);
        else
            WriteAll(Fd, data, size, "the extracted file");
        Written += size;
    }
};

void TZLBArchive::ExtractEntry(const ArchiveSource& source, std::uint64_t bodySize, std::int32_t index, const std::string& destination)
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
    const bool onDisk = ::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if ((onDisk || IsKept(name)) && OnReplaceFile) {
        bool replace = false;
        OnReplaceFile(target, replace);
        if (!replace)
            return;
    }
    if (!onDisk && KeepInMemory && KeepInMemory(name, e.UncompressedSize)) {
        KeepEntry(source, bodySize, index, name, target);
        return;
    }
    // The file replaces whatever an earlier entry of its name left in memory.
    ForgetKept(name);
    UniqueFd out(::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out)
        throw std::runtime_error("Cannot create file \"" + target + "\". " + std::strerror(errno));
    // Truncating the archive being read would destroy the entries still to come.
    if (source.IsFile(out.get()))
        throw EArchiveError("File (" + std::to_string(index) + ") would overwrite the archive it comes from: " + target);
    // A file made just now is empty already; truncating it anyway would make the file system
    // write it out when it is closed.
    struct stat written {};
    if (::fstat(out.get(), &written) == 0 && written.st_size != 0 && ::ftruncate(out.get(), 0) != 0)
        throw std::runtime_error("Cannot create file \"" + target + "\". " + std::strerror(errno));

    StartProgress(1, e.UncompressedSize, "Extracting " + name);
    EntrySink sink { out.get() };
    CopyEntryData(source, bodySize, e, sink, index);
    if (CheckCRC && FileCrc(dir.get(), name) != e.Crc)
        throw Corrupt(index);
    if (::close(out.release()) != 0)
        throw Corrupt(index);
    if (OnFileExtracted)
        OnFileExtracted(target);
}

bool TZLBArchive::IsKept(const std::string& name)
{
    const std::lock_guard lock(m_keptLock);
    return KeptInMemory.count(name) != 0;
}

void TZLBArchive::ForgetKept(const std::string& name)
{
    const std::lock_guard lock(m_keptLock);
    KeptInMemory.erase(name);
}

void TZLBArchive::KeepEntry(const ArchiveSource& source, std::uint64_t bodySize, std::int32_t index, const std::string& name,
                            const std::string& target)
{
    const ArchiveEntry& e = Entries[static_cast<std::size_t>(index)];
    StartProgress(1, e.UncompressedSize, "Extracting " + name);
    // Raw bytes of an archive in memory are kept where they lie: the buffer stays alive as
    // long as anything points into it. CheckEntries has seen that they lie inside it.
    ArchiveBuffer kept;
    if (e.StoredRaw != 0 && source.Memory() && !OnProgress) {
        kept = { std::shared_ptr<char[]>(source.Buffer().Data, source.Buffer().Data.get() + e.Offset), e.UncompressedSize,
                 source.Buffer().Mapped, source.Buffer().Device, source.Buffer().Inode };
        Spend(e.UncompressedSize);
    } else {
        kept = { std::make_shared_for_overwrite<char[]>(e.UncompressedSize), e.UncompressedSize };
        EntrySink sink { -1, kept.Data.get() };
        CopyEntryData(source, bodySize, e, sink, index);
    }
    if (CheckCRC && UpdateCrc32(0, kept.Data.get(), kept.Size) != e.Crc)
        throw Corrupt(index);
    {
        const std::lock_guard lock(m_keptLock);
        KeptInMemory[name] = std::move(kept);
    }
    if (OnFileExtracted)
        OnFileExtracted(target);
}

void TZLBArchive::CopyEntryData(const ArchiveSource& source, std::uint64_t bodySize, const ArchiveEntry& e, EntrySink& sink,
                                std::int32_t index)
{
    if (e.UncompressedSize == 0)
        return;
    // A progress handler sees every 4096-byte block as it is written. Without one, the same
    // bytes move in larger runs: the blocks are not visible then.
    const bool blockwise = static_cast<bool>(OnProgress);
    const std::size_t chunk = blockwise ? kDataBlock : kBulkChunk;
    if (e.StoredRaw != 0) {
        if (!blockwise && source.Fd() >= 0 && sink.Fd >= 0)
            CopyRawData(source.Fd(), e, sink.Fd, index);
        else
            DeliverBlocks(e, sink, index, chunk, [&](char* block, std::size_t ask, std::uint64_t at) {
                const std::int64_t n = source.ReadAt(e.Offset + at, block, ask);
                return n < 0 ? std::size_t(0) : static_cast<std::size_t>(n);
            });
        return;
    }
    if (!blockwise && InflateWholeEntry(source, bodySize, e, sink, index))
        return;
    sink.Written = 0;
    InflateStream in(source, e.Offset, bodySize);
    DeliverBlocks(e, sink, index, chunk, [&](char* block, std::size_t ask, std::uint64_t) { return in.Read(block, ask); });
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
void TZLBArchive::DeliverBlocks(const ArchiveEntry& e, EntrySink& sink, std::int32_t index, std::size_t chunk, Read read)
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
            sink.Write(buffer.get(), got);
        } catch (...) {
            LogDroppedError("TZLBArchive::DeliverBlocks");
            throw Corrupt(index);
        }
        Spend(got);
        if (got < ask)
            throw Corrupt(index);
        remaining -= ask;
        at += ask;
        StopIfInterrupted();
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
            LogDroppedError("TZLBArchive::CopyRawData");
            throw Corrupt(index);
        }
        Spend(got);
        if (got < ask)
            throw Corrupt(index);
        at += ask;
        StopIfInterrupted();
    }
}

// A moderate entry is inflated in one call: straight from an archive in memory, or from its
// stored bytes when the record gives their length. False when that does not give exactly the
// entry (the stream is damaged, short or longer, or the length is wrong); the stream is then
// read again block by block, which decides.
bool TZLBArchive::InflateWholeEntry(const ArchiveSource& source, std::uint64_t bodySize, const ArchiveEntry& e,
                                    EntrySink& sink, std::int32_t index)
{
    constexpr std::uint64_t kWholeLimit = std::uint64_t(64) << 20;
    const std::uint64_t available = bodySize - e.Offset;
    if (e.UncompressedSize > kWholeLimit && !sink.Memory)
        return false;
    std::unique_ptr<char[]> stored;
    const char* in = nullptr;
    std::uint64_t inSize = 0;
    if (const char* memory = source.Memory()) {
        in = memory + e.Offset;
        inSize = available;
    } else {
        inSize = e.CompressedSize;
        if (inSize == 0 || inSize > kWholeLimit || inSize > available)
            return false;
        stored = std::make_unique_for_overwrite<char[]>(inSize);
        if (source.ReadAt(e.Offset, stored.get(), inSize) != static_cast<std::int64_t>(inSize))
            return false;
        in = stored.get();
    }
    std::unique_ptr<char[]> inflated;
    char* out = sink.Memory;
    if (!out) {
        inflated = std::make_unique_for_overwrite<char[]>(e.UncompressedSize);
        out = inflated.get();
    }
    if (!InflateWhole(in, inSize, out, e.UncompressedSize))
        return false;
    if (sink.Memory) {
        sink.Written = e.UncompressedSize;
    } else {
        try {
            sink.Write(out, e.UncompressedSize);
        } catch (...) {
            LogDroppedError("TZLBArchive::InflateWholeEntry");
            throw Corrupt(index);
        }
    }
    Spend(e.UncompressedSize);
    StopIfInterrupted();
    return true;
}

}
