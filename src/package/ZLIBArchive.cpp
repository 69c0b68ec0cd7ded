#include "package/ZLIBArchive.h"

#include "package/BulkData.h"
#include "package/FileHandle.h"
#include "package/InflateStream.h"
#include "platform/CallbackGuard.h"
#include "platform/GObjectPtr.h"

#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

namespace fab {

namespace {

// Inflated directory bytes taken per step; progress is reported once for each such block.
constexpr std::size_t kDataBlock = 4096;

bool IsRegularFile(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}

TZLBArchive::TZLBArchive() = default;

TZLBArchive::~TZLBArchive()
{
    // Must be set before Close, whose progress report would otherwise call the handler while the
    // object is being destroyed.
    m_destroying = true;
    Close();
}

bool TZLBArchive::Open(const std::string& fileName)
{
    Close();
    ArchiveName = fileName;
    if (fileName.empty()) {
        ArchiveName.clear();
        return false;
    }
    // Checked before opening, because opening something like a named pipe for reading could block.
    // stat follows links, so a link to a regular file is accepted.
    if (!IsRegularFile(fileName))
        throw EArchiveError("Archive file not found");
    UniqueFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0)
        throw EArchiveError("Unable to open file (" + fileName + ")");
    // The source is a temporary that lasts only for this call; afterwards an archive opened from a
    // file is represented by its name, trailer and entries.
    return OpenSource(ArchiveSource(std::move(fd), st));
}

bool TZLBArchive::OpenInMemory(const std::string& name, ArchiveBuffer bytes)
{
    Close();
    ArchiveName = name;
    if (name.empty()) {
        ArchiveName.clear();
        return false;
    }
    // Stored in the member first, because the bytes are needed after this call, while the source
    // built from them is temporary.
    m_memory = std::move(bytes);
    return OpenSource(ArchiveSource(m_memory));
}

bool TZLBArchive::OpenSource(const ArchiveSource& source)
{
    const std::uint64_t size = source.Size();
    char trailer[kTrailerSize];
    const bool intact = size >= kTrailerSize
        && source.ReadAt(size - kTrailerSize, trailer, kTrailerSize) == static_cast<std::int64_t>(kTrailerSize)
        && ParseTrailer(trailer).Crc == StreamCrc(source, kTrailerSize);
    if (!intact) {
        ArchiveName.clear();
        Trailer = {};
        m_memory = {};
        throw EArchiveError("The archive file appears to be corrupted");
    }
    Trailer = ParseTrailer(trailer);

    try {
        ReadDirectory(source, size - kTrailerSize);
        if (OnArchiveOpened)
            OnArchiveOpened(*this);
    } catch (...) {
        LogDroppedError("TZLBArchive::Open");
        Close();
        throw EArchiveError("Unable to read archive file list");
    }
    ProgressState = 5;
    DoProgress();
    return true;
}

void TZLBArchive::ReadDirectory(const ArchiveSource& source, std::uint64_t bodySize)
{
    // A negative count would become a huge number in the unsigned size computations, and an offset
    // past the body would make bodySize minus the offset wrap around.
    if (Trailer.Count < 0 || Trailer.DirectoryOffset > bodySize)
        throw EArchiveError("directory outside the file");
    // Filled apart from the member, so Entries changes only when the reading ended without an
    // exception.
    std::vector<ArchiveEntry> entries;
    if (Trailer.DirectoryCompressed != 0)
        ReadCompressedDirectory(source, bodySize, entries);
    else
        ReadRawDirectory(source, bodySize, entries);
    Entries = std::move(entries);
}

// Records are parsed as they arrive, so that a directory takes no more memory than the records
// it really holds. After a record that can never be extracted nothing more is read: the
// extraction refuses that entry by its index before it writes anything.
bool TZLBArchive::AddRecord(std::vector<ArchiveEntry>& entries, const char* record, std::uint64_t bodySize)
{
    // Added before it is judged, so a refused record is still the last one in the list.
    entries.push_back(ParseEntry(record));
    return IsExtractableRecord(entries.back(), bodySize);
}

void TZLBArchive::ReadCompressedDirectory(const ArchiveSource& source, std::uint64_t bodySize, std::vector<ArchiveEntry>& entries)
{
    const std::uint64_t wanted = std::uint64_t(Trailer.Count) * kEntrySize;
    const std::uint64_t input = bodySize - Trailer.DirectoryOffset;
    // Rejects a count that the available input could not inflate to, before any inflating or
    // record storage is spent on it.
    if (wanted > (input + 1) * kMaxInflateRatio)
        throw EArchiveError("directory larger than its stream can hold");
    StartProgress(0, static_cast<std::int64_t>(wanted), "Extracting archive registry");
    InflateStream in(source, Trailer.DirectoryOffset, bodySize);
    std::vector<char> pending;
    // Less than one record is ever left over when the next block is added, so this capacity is
    // enough and the buffer does not grow.
    pending.reserve(kDataBlock + kEntrySize);
    char block[kDataBlock];
    // The stream is inflated no further than the records the trailer counts; whatever it
    // holds beyond them is never read.
    for (std::uint64_t remaining = wanted; remaining > 0;) {
        const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(kDataBlock, remaining));
        const std::size_t got = in.Read(block, ask);
        Advance(got);
        if (got < ask)
            throw EArchiveError("directory stream ends early");
        remaining -= ask;
        pending.insert(pending.end(), block, block + got);
        std::size_t at = 0;
        // Records may straddle blocks. If a record took 300 bytes, the first 4096 would give 13
        // records, and the remaining 196 bytes would wait at the front of pending for the next
        // block.
        for (; at + kEntrySize <= pending.size(); at += kEntrySize) {
            if (!AddRecord(entries, pending.data() + at, bodySize))
                return;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

void TZLBArchive::ReadRawDirectory(const ArchiveSource& source, std::uint64_t bodySize, std::vector<ArchiveEntry>& entries)
{
    const std::uint64_t wanted = std::uint64_t(Trailer.Count) * kEntrySize;
    // Raw records take exactly their own size, so all of them must fit between the directory's
    // offset and the trailer.
    if (wanted > bodySize - Trailer.DirectoryOffset)
        throw EArchiveError("directory outside the file");
    constexpr std::size_t kRecordsPerRead = 64;
    // Reads cover whole records only, so none is split between two reads: 100 records are read as
    // 64 and then 36.
    std::vector<char> records(kRecordsPerRead * kEntrySize);
    std::uint64_t at = Trailer.DirectoryOffset;
    for (std::uint64_t remaining = wanted; remaining > 0;) {
        const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(records.size(), remaining));
        if (source.ReadAt(at, records.data(), ask) != static_cast<std::int64_t>(ask))
            throw EArchiveError("directory cannot be read");
        for (std::size_t r = 0; r < ask; r += kEntrySize) {
            if (!AddRecord(entries, records.data() + r, bodySize))
                return;
        }
        at += ask;
        remaining -= ask;
    }
}

// Can be called repeatedly, with or without an open archive. The name is cleared before the
// report, so a progress handler receives an empty text and 0 each time.
void TZLBArchive::Close()
{
    while (!Entries.empty())
        Entries.pop_back();
    Trailer = {};
    ArchiveName.clear();
    m_memory = {};
    ProgressState = 5;
    DoProgress();
}

std::int32_t TZLBArchive::GetCount() const
{
    // An empty ArchiveName is what marks the reader as closed; an open archive without entries
    // returns 0 instead.
    if (ArchiveName.empty())
        throw EArchiveError("No archive is currently open");
    return static_cast<std::int32_t>(Entries.size());
}

ArchiveEntry TZLBArchive::GetEntry(std::int32_t index) const
{
    // The negative test comes first because the cast would turn -1 into a huge index. After Close
    // every index is out of bounds.
    if (index < 0 || static_cast<std::size_t>(index) >= Entries.size())
        throw EArchiveError("Index out of bounds");
    return Entries[static_cast<std::size_t>(index)];
}

void TZLBArchive::StartProgress(std::uint8_t state, std::int64_t max, const std::string& message)
{
    // Entries written at once would otherwise change these shared fields from several threads.
    if (m_parallel)
        return;
    ProgressState = state;
    ProgressMax = max;
    ProgressPosition = 0;
    ProgressMessage = message;
}

void TZLBArchive::Advance(std::size_t delivered)
{
    if (m_parallel)
        return;
    ProgressPosition += static_cast<std::int64_t>(delivered);
    DoProgress();
}

void TZLBArchive::Spend(std::uint64_t bytes)
{
    // Capped at what is left, because the limit is unsigned: spending 4096 of a remaining 100
    // gives 0 rather than wrapping to a huge allowance.
    if (!m_parallel)
        ExtractLimit -= std::min(bytes, ExtractLimit);
}

void TZLBArchive::StopIfInterrupted() const
{
    // The first test is needed because calling an empty std::function throws.
    if (Interrupted && Interrupted())
        throw EExtractInterrupted("The extraction was interrupted");
}

void TZLBArchive::DoProgress()
{
    if (m_destroying || !OnProgress)
        return;
    // States 0 and 1 report a percentage, state 5 reports the archive's name with 0, and other
    // states report nothing. A maximum of 0 gives 0 percent instead of a division by zero; 4096 of
    // 12000 gives 34.
    if (ProgressState == 0 || ProgressState == 1) {
        double percent = 0;
        if (ProgressMax > 0)
            percent = std::nearbyint(static_cast<double>(ProgressPosition) / static_cast<double>(ProgressMax) * 100.0);
        OnProgress(ProgressMessage, static_cast<std::int32_t>(percent));
    } else if (ProgressState == 5) {
        OnProgress(ArchiveName, 0);
    }
}

// Computes the CRC of everything but the last tail bytes. Bytes in memory are handled in one call;
// a file is read in blocks, each passing its result on as the start value of the next.
std::uint32_t TZLBArchive::StreamCrc(const ArchiveSource& source, std::uint64_t tail)
{
    if (source.Size() < tail)
        return 0;
    std::uint64_t remaining = source.Size() - tail;
    if (const char* memory = source.Memory())
        return UpdateCrc32(0, memory, static_cast<std::size_t>(remaining));
    std::uint64_t offset = 0;
    std::uint32_t crc = 0;
    // The blocks are invisible from outside, so they are as large as moves bytes fastest.
    const auto block = std::make_unique_for_overwrite<char[]>(kBulkChunk);
    while (remaining > 0) {
        const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(kBulkChunk, remaining));
        const std::int64_t got = source.ReadAt(offset, block.get(), ask);
        // A read error is not thrown here; the CRC of the bytes read so far is returned for the
        // caller to compare.
        if (got <= 0)
            break;
        crc = UpdateCrc32(crc, block.get(), static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
        remaining -= ask;
    }
    return crc;
}

void TZLBArchive::ListFolder(const std::string& folder, std::vector<std::string>& list)
{
    std::string base = folder;
    if (!base.empty() && base.back() == '/')
        base.pop_back();
    // Collected separately and appended at the end, so the contents of subfolders come before this
    // folder's own entries. With both options set, a folder a holding the subfolder s with a file
    // g lists a/s/g before a/s.
    std::vector<std::string> level;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(base.c_str()), &::closedir);
    // A folder that cannot be opened adds nothing to the list and raises no error.
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = base + "/" + name;
        struct stat st {};
        // lstat does not follow links, so a link to a folder is listed like a file and never
        // entered, which also keeps link cycles from recursing forever.
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (RecursePaths)
                ListFolder(path, list);
            if (SavePaths)
                level.push_back(path);
        } else {
            level.push_back(path);
        }
    }
    list.insert(list.end(), level.begin(), level.end());
}

std::string TZLBArchive::GetTempArchiveName()
{
    gchar* created = nullptr;
    const int fd = g_file_open_tmp("ZLBXXXXXX", &created, nullptr);
    const GCharPtr name(created);
    if (fd < 0)
        throw EArchiveError("Unable to create a temporary archive file");
    ::close(fd);
    return name.get();
}

}
