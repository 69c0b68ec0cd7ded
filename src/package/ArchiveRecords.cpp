/*
 * Decodes the little-endian trailer and directory records of an archive and decides which names,
 * paths and sizes are acceptable for extraction. The parsers copy fields as they stand and check
 * nothing; IsExtractableRecord and SplitStoredPath do the judging afterwards. Both look at the
 * stored bytes, while ArchiveTextToUtf8 converts text separately.
 */
#include "package/ArchiveRecords.h"

#include <glib.h>

namespace fab {

namespace {

std::uint32_t U32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// Going through an unsigned type keeps a length of 200 from turning negative where char is signed.
std::uint8_t U8(const char* p)
{
    return static_cast<std::uint8_t>(*p);
}

// A length byte followed by up to 255 characters.
std::string ShortString(const char* p)
{
    return std::string(p + 1, U8(p));
}

// Windows-1252 bytes 0x80-0x9F; the five the code page leaves undefined map to the C1
// controls of the same value, as the system's own conversion does.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t c)
{
    char buffer[6];
    const int n = g_unichar_to_utf8(static_cast<gunichar>(c), buffer);
    out.append(buffer, static_cast<std::size_t>(n));
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

}

ArchiveTrailer ParseTrailer(const char* bytes)
{
    ArchiveTrailer t;
    t.Crc = U32(bytes);
    // A stored 0xFFFFFFFF becomes -1 here, so Count can be negative.
    t.Count = static_cast<std::int32_t>(U32(bytes + 4));
    t.Version = U32(bytes + 8);
    t.DirectorySize = U32(bytes + 12);
    t.DirectoryOffset = U32(bytes + 16);
    t.DirectoryCompressed = U8(bytes + 20);
    return t;
}

// Each text field is a length byte plus at most 255 characters, so even the longest text stays
// inside its 256 bytes, and the numbers start at 2 * 256 = 512.
ArchiveEntry ParseEntry(const char* bytes)
{
    ArchiveEntry e;
    e.FileName = ShortString(bytes);
    e.FilePath = ShortString(bytes + kNameFieldSize);
    e.UncompressedSize = U32(bytes + 512);
    e.CompressedSize = U32(bytes + 516);
    e.Offset = U32(bytes + 520);
    e.Crc = U32(bytes + 524);
    e.StoredRaw = U8(bytes + 528);
    e.Level = U8(bytes + 529);
    return e;
}

std::string ArchiveTextToUtf8(const std::string& stored)
{
    if (g_utf8_validate(stored.data(), static_cast<gssize>(stored.size()), nullptr))
        return stored;
    std::string out;
    for (const char ch : stored) {
        // 0x80 takes index 0 of the table and becomes U+20AC; from 0xA0 up the byte value is
        // already the code point, so 0xE9 becomes U+00E9.
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else if (b < 0xA0)
            AppendUtf8(out, kHighControls[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (c == '\0' || c == ':' || IsSeparator(c))
            return false;
    }
    return true;
}

bool IsExtractableRecord(const ArchiveEntry& e, std::uint64_t bodySize)
{
    if (!IsSafeEntryName(e.FileName) || e.Offset > bodySize)
        return false;
    // The offset test above keeps this from wrapping below zero. With a body of 1000 and an offset
    // of 900, raw data may claim 100 bytes and a stream 101 * 1032 = 104232.
    const std::uint64_t input = bodySize - e.Offset;
    return e.StoredRaw != 0 ? e.UncompressedSize <= input : e.UncompressedSize <= (input + 1) * kMaxInflateRatio;
}

std::optional<std::vector<std::string>> SplitStoredPath(const std::string& path)
{
    if (path.find('\0') != std::string::npos || path.find(':') != std::string::npos)
        return std::nullopt;
    if (!path.empty() && path[0] == '/')
        return std::nullopt;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return std::nullopt;
    std::vector<std::string> folders;
    std::size_t start = 0;
    // start may equal path.size(), so an empty path takes one round with an empty part. "\a//b\"
    // splits into "", "a", "", "b", "", of which only a and b are kept.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        const std::string part = path.substr(start, end - start);
        if (part == "." || part == "..")
            return std::nullopt;
        if (!part.empty())
            folders.push_back(part);
        start = end + 1;
    }
    return folders;
}

}
