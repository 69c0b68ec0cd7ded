#pragma once
// The fixed-size records of the archive format, and the checks that keep an entry's name and
// stored path inside the folder it is extracted into.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fab {

inline constexpr std::size_t kTrailerSize = 36;
inline constexpr std::size_t kEntrySize = 532;
inline constexpr std::size_t kNameFieldSize = 256;
// Deflate cannot expand its input by more than this factor; a longer claim is a lie.
inline constexpr std::uint64_t kMaxInflateRatio = 1032;

// The last 36 bytes of an archive.
struct ArchiveTrailer {
    std::uint32_t Crc = 0;            // CRC-32 of every byte before the trailer
    std::int32_t Count = 0;           // number of directory records
    std::uint32_t Version = 0;        // the value 1 as written
    std::uint32_t DirectorySize = 0;  // stored length of the directory
    std::uint32_t DirectoryOffset = 0;
    std::uint8_t DirectoryCompressed = 0;
};

// One directory record. Names and paths hold the record's bytes as stored (ANSI text).
struct ArchiveEntry {
    std::string FileName;
    std::string FilePath;
    std::uint32_t UncompressedSize = 0;
    std::uint32_t CompressedSize = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Crc = 0;
    std::uint8_t StoredRaw = 0;
    std::uint8_t Level = 0;
};

ArchiveTrailer ParseTrailer(const char* bytes);   // reads kTrailerSize bytes
ArchiveEntry ParseEntry(const char* bytes);       // reads kEntrySize bytes

// A stored name or path as UTF-8: valid UTF-8 stays as it is, anything else is Windows-1252.
std::string ArchiveTextToUtf8(const std::string& stored);

// True for a name that is one plain file name: not empty, ".", "..", no separator, no drive
// or stream part (":"), no NUL.
bool IsSafeEntryName(const std::string& name);

// True when the record can be extracted at all from an archive whose data and directory take
// bodySize bytes: a safe name (IsSafeEntryName), data that starts inside the body, and a size
// that raw bytes or a zlib stream there can hold. A record that fails is refused whatever the
// options and limits of the extraction are.
bool IsExtractableRecord(const ArchiveEntry& entry, std::uint64_t bodySize);

// The folders a stored path names below the destination, in order, or nothing when the path
// could leave it: an absolute or server path, a drive part, a NUL, a "." or ".." component.
// "\" and "/" both separate; runs of them count as one; one leading "\" only meets the
// destination's own final separator. An empty path gives no folders.
std::optional<std::vector<std::string>> SplitStoredPath(const std::string& path);

}
