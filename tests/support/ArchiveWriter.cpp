/*
 * Builds an archive in memory as file data, then a directory with one record per file, then a
 * 36-byte trailer. Add queues files in order, Build lays them out and works out sizes, offsets and
 * checksums, and Save writes the result to disk. A value set by hand on a file or on the writer
 * replaces the computed one in the output, which is how a damaged archive is made while the rest
 * stays consistent. FixTrailerCrc relies on the same trailer layout to restore the checksum after
 * the bytes are edited.
 */
#include "support/ArchiveWriter.h"

#include <fstream>
#include <stdexcept>
#include <zlib.h>

namespace fab::test {

std::string Deflate(const std::string& data, int level)
{
    // compressBound gives the worst-case length, so the buffer is large enough even when the data
    // does not shrink. compress2 then overwrites size with the length really used, and the resize
    // below cuts the rest.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

std::uint32_t Crc32(const std::string& data)
{
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string Le32(std::uint32_t v)
{
    // Lowest byte first: 0x01020304 becomes 04 03 02 01.
    return { char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF) };
}

std::string ShortStringField(const std::string& text)
{
    if (text.size() > 255)
        throw std::runtime_error("a stored name holds at most 255 bytes");
    // "abc" gives the byte 3, the three letters and 252 zeros. A text of 255 bytes fills the field
    // exactly, so the length of the field never varies.
    std::string field(256, '\0');
    field[0] = static_cast<char>(text.size());
    field.replace(1, text.size(), text);
    return field;
}

ArchiveWriter& ArchiveWriter::Add(std::string name, std::string data, bool raw)
{
    ArchiveFile file;
    file.Name = std::move(name);
    file.Data = std::move(data);
    file.Raw = raw;
    return Add(std::move(file));
}

ArchiveWriter& ArchiveWriter::Add(ArchiveFile file)
{
    m_files.push_back(std::move(file));
    return *this;
}

std::string ArchiveWriter::Build() const
{
    std::string body;
    std::string records;
    for (const ArchiveFile& f : m_files) {
        // Stored wins over Data, but the size and CRC-32 below still come from Data, so setting
        // Stored alone can make the record disagree with its bytes.
        const std::string stored = f.Stored ? *f.Stored : f.Raw ? f.Data : Deflate(f.Data);
        const auto offset = static_cast<std::uint32_t>(body.size());
        body += stored;
        records += ShortStringField(f.Name) + ShortStringField(f.Path);
        records += Le32(f.UncompressedSize.value_or(static_cast<std::uint32_t>(f.Data.size())));
        records += Le32(static_cast<std::uint32_t>(stored.size()));
        records += Le32(f.Offset.value_or(offset));
        records += Le32(f.Crc.value_or(Crc32(f.Data)));
        records += std::string { char(f.Raw ? 1 : 0), char(f.Raw ? 0 : 3), '\0', '\0' };
    }
    const std::string directory = DirectoryStored ? *DirectoryStored : CompressedDirectory ? Deflate(records) : records;
    const auto directoryOffset = static_cast<std::uint32_t>(body.size());
    body += directory;
    // Taken before the trailer is appended, so the checksum covers the file data and the directory
    // but none of the trailer's own fields.
    std::string trailer = Le32(Crc32(body));
    trailer += Le32(static_cast<std::uint32_t>(Count.value_or(static_cast<std::int32_t>(m_files.size()))));
    trailer += Le32(1);
    trailer += Le32(static_cast<std::uint32_t>(directory.size()));
    trailer += Le32(DirectoryOffset.value_or(directoryOffset));
    trailer += char(CompressedDirectory ? 1 : 0);
    trailer += std::string(15, '\0');
    return body + trailer;
}

void ArchiveWriter::Save(const std::string& file) const
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << Build();
    if (!out)
        throw std::runtime_error("cannot write " + file);
}

void FixTrailerCrc(std::string& archive)
{
    // Anything shorter than a trailer has no checksum to replace and is left unchanged.
    if (archive.size() < 36)
        return;
    archive.replace(archive.size() - 36, 4, Le32(Crc32(archive.substr(0, archive.size() - 36))));
}

}
