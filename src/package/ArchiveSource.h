#pragma once
// Where the bytes of an open archive come from: its file, or a buffer into which the archive
// that held it was inflated. Nested archives of a project are read from memory this way,
// without a round trip through the disk.
#include "package/FileHandle.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/stat.h>

namespace fab {

// Bytes an extraction kept in memory instead of writing them to a file.
struct ArchiveBuffer {
    std::shared_ptr<char[]> Data;
    std::size_t Size = 0;
    // The file the bytes are mapped from, if any: a write to it would change them.
    bool Mapped = false;
    dev_t Device = 0;
    ino_t Inode = 0;
};

class ArchiveSource {
public:
    // The file, open for reading, and what fstat said of it.
    ArchiveSource(UniqueFd file, const struct stat& st);
    explicit ArchiveSource(ArchiveBuffer bytes);

    std::uint64_t Size() const { return m_size; }
    // Up to size bytes at offset; fewer only at the end. -1 on a read error.
    std::int64_t ReadAt(std::uint64_t offset, char* out, std::size_t size) const;
    // The bytes themselves for a buffer; null for a file.
    const char* Memory() const { return m_bytes.Data.get(); }
    const ArchiveBuffer& Buffer() const { return m_bytes; }
    // The descriptor of a file; -1 for a buffer.
    int Fd() const { return m_file.get(); }
    // True when the open descriptor names this same file.
    bool IsFile(int fd) const;

private:
    UniqueFd m_file;
    struct stat m_stat {};
    ArchiveBuffer m_bytes;
    std::uint64_t m_size = 0;
};

}
