#pragma once
// Builds archives of the program's format for tests: well-formed ones, and damaged ones whose
// every field can be set by hand.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fab::test {

struct ArchiveFile {
    std::string Name;   // stored bytes of the name
    std::string Data;   // the file's content
    std::string Path;   // stored folder path
    bool Raw = false;
    std::optional<std::string> Stored;  // the stored data bytes, instead of Data (deflated unless raw)
    std::optional<std::uint32_t> UncompressedSize;
    std::optional<std::uint32_t> Offset;
    std::optional<std::uint32_t> Crc;
};

class ArchiveWriter {
public:
    ArchiveWriter& Add(std::string name, std::string data, bool raw = false);
    ArchiveWriter& Add(ArchiveFile file);
    // Adds a compressed file after change has set the fields a test wants otherwise.
    template<typename Change>
    ArchiveWriter& AddWith(std::string name, std::string data, Change change)
    {
        ArchiveFile file;
        file.Name = std::move(name);
        file.Data = std::move(data);
        change(file);
        return Add(std::move(file));
    }

    bool CompressedDirectory = true;
    std::optional<std::int32_t> Count;             // the trailer's count instead of the real one
    std::optional<std::uint32_t> DirectoryOffset;  // the trailer's offset instead of the real one
    std::optional<std::string> DirectoryStored;    // the stored directory bytes instead of the records

    // The archive bytes, with the trailer's CRC-32 right for them.
    std::string Build() const;
    // Writes Build() to a file.
    void Save(const std::string& file) const;

private:
    std::vector<ArchiveFile> m_files;
};

std::string Deflate(const std::string& data, int level = 9);
std::uint32_t Crc32(const std::string& data);
std::string Le32(std::uint32_t value);
// A 256-byte field: a length byte, the text, zeros.
std::string ShortStringField(const std::string& text);
// Recomputes the trailer's CRC-32 of an archive whose bytes were changed on purpose.
void FixTrailerCrc(std::string& archive);

}
