#pragma once
// The reader of the program's archive format: entries stored as zlib streams or raw, a
// directory of fixed-size records, and a trailer whose CRC-32 covers everything before it.
#include "package/ArchiveRecords.h"
#include "package/ArchiveSource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace fab {

// Every failure of the reader; its text is one of the reader's fixed messages.
class EArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An extraction stopped because its Interrupted check asked for it.
class EExtractInterrupted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TFileCompressionLevel : std::uint8_t { fcNone, fcFastest, fcDefault, fcMaximum };

using TReplaceFileEvent = std::function<void(const std::string& Filename, bool& Replace)>;
using TFileExtractedEvent = std::function<void(const std::string& filename)>;
using TErrorLogEvent = std::function<void(const std::string& Msg)>;
using TProgressEvent = std::function<void(const std::string& Msg, std::int32_t Percentage)>;

class TZLBArchive;
using TNotifyEvent = std::function<void(TZLBArchive& Sender)>;

// The largest number of bytes one extraction may write, unless the caller lowers it.
inline constexpr std::uint64_t kDefaultExtractLimit = std::uint64_t(4) << 30;

class TZLBArchive {
public:
    TZLBArchive();
    virtual ~TZLBArchive();
    TZLBArchive(const TZLBArchive&) = delete;
    TZLBArchive& operator=(const TZLBArchive&) = delete;

    TFileCompressionLevel CompressionLevel = TFileCompressionLevel::fcDefault;
    bool ExtractWithPath = false;
    bool CheckCRC = false;
    bool SavePaths = false;
    bool RecursePaths = false;
    TReplaceFileEvent OnReplaceFile;
    TFileExtractedEvent OnFileExtracted;
    TNotifyEvent OnArchiveOpened;
    TFileExtractedEvent OnStreamExtracted;  // never fired by the reader
    TErrorLogEvent OnErrorLogged;           // never fired by the reader
    TProgressEvent OnProgress;

    // How many bytes ExtractAll may still write in all; each written byte lowers it. An entry
    // that does not fit is corrupt.
    std::uint64_t ExtractLimit = kDefaultExtractLimit;
    // Asked between blocks while ExtractAll writes; true ends it with EExtractInterrupted.
    std::function<bool()> Interrupted;
    // Asked by ExtractAll before it writes an entry to a file that does not exist yet, with
    // the entry's name and size: true keeps the bytes in KeptInMemory, under that name,
    // instead of writing them. An archive that is opened next and then deleted need not cross
    // the disk that way. A kept entry counts as the file of its name: a later entry of that
    // name replaces it, in memory or, when it is not kept, on disk.
    std::function<bool(const std::string& name, std::uint32_t size)> KeepInMemory;
    std::map<std::string, ArchiveBuffer> KeptInMemory;
    // Lets ExtractAll write several entries at once when nothing can tell the order: no
    // progress, replace or extracted handler, no stored paths, and no two entries that meet
    // one file. A failure then reports the first failing entry as before, but entries after it
    // may have been written too; meant for a folder made for the extraction alone.
    bool ExtractInParallel = false;

    // True when the archive is open; false only for an empty name. Failures throw EArchiveError.
    // The directory is read up to the first record that can never be extracted (an unsafe
    // name, data outside the file); GetCount then counts the records up to that one, and
    // ExtractAll refuses it.
    bool Open(const std::string& fileName);
    // Opens an archive held in memory as Open opens a file; the name stands for it.
    bool OpenInMemory(const std::string& name, ArchiveBuffer bytes);
    void Close();
    std::int32_t GetCount() const;
    ArchiveEntry GetEntry(std::int32_t index) const;
    // Writes every entry into the folder (with or without a final "/").
    void ExtractAll(const std::string& destination);
    void DoProgress();

    // Every file below the folder (and, as the options say, its subfolders and their paths).
    virtual void ListFolder(const std::string& folder, std::vector<std::string>& list);
    // A fresh, empty file in the temporary folder whose name starts with "ZLB".
    virtual std::string GetTempArchiveName();

private:
    struct EntrySink;
    bool OpenSource(const ArchiveSource& source);
    void ReadDirectory(const ArchiveSource& source, std::uint64_t bodySize);
    void ReadCompressedDirectory(const ArchiveSource& source, std::uint64_t bodySize, std::vector<ArchiveEntry>& entries);
    void ReadRawDirectory(const ArchiveSource& source, std::uint64_t bodySize, std::vector<ArchiveEntry>& entries);
    static bool AddRecord(std::vector<ArchiveEntry>& entries, const char* record, std::uint64_t bodySize);
    std::uint64_t CheckEntries(std::uint64_t bodySize) const;
    bool CanExtractInParallel() const;
    void ExtractAllInParallel(const ArchiveSource& source, std::uint64_t bodySize, std::uint64_t total,
                              const std::string& destination);
    void ExtractEntry(const ArchiveSource& source, std::uint64_t bodySize, std::int32_t index, const std::string& destination);
    bool IsKept(const std::string& name);
    void ForgetKept(const std::string& name);
    void KeepEntry(const ArchiveSource& source, std::uint64_t bodySize, std::int32_t index, const std::string& name,
                   const std::string& target);
    void CopyEntryData(const ArchiveSource& source, std::uint64_t bodySize, const ArchiveEntry& entry, EntrySink& sink,
                       std::int32_t index);
    template<typename Read>
    void DeliverBlocks(const ArchiveEntry& entry, EntrySink& sink, std::int32_t index, std::size_t chunk, Read read);
    void CopyRawData(int archive, const ArchiveEntry& entry, int target, std::int32_t index);
    bool InflateWholeEntry(const ArchiveSource& source, std::uint64_t bodySize, const ArchiveEntry& entry, EntrySink& sink,
                           std::int32_t index);
    void StartProgress(std::uint8_t state, std::int64_t max, const std::string& message);
    void Advance(std::size_t delivered);
    // Takes written bytes off the limit; a parallel extraction has taken them all before.
    void Spend(std::uint64_t bytes);
    void StopIfInterrupted() const;
    static std::uint32_t StreamCrc(const ArchiveSource& source, std::uint64_t tail);

    std::string ArchiveName;
    ArchiveTrailer Trailer;
    std::vector<ArchiveEntry> Entries;
    std::uint8_t ProgressState = 5;
    std::string ProgressMessage;
    // Wider than the record's sizes, so that the percentage of a large entry stays right.
    std::int64_t ProgressMax = 0;
    std::int64_t ProgressPosition = 0;
    bool m_destroying = false;
    ArchiveBuffer m_memory;  // the bytes of an archive opened from memory
    // While entries are written at once: the limit was taken for all of them before, no
    // progress is kept, and kept entries are stored under the lock.
    bool m_parallel = false;
    std::mutex m_keptLock;
};

}
