/*
 * Serves archive bytes from either an open file or a memory buffer, depending on the constructor
 * used, behind one bounded read.
 */
#include "package/ArchiveSource.h"

#include <algorithm>
#include <cstring>

namespace fab {

ArchiveSource::ArchiveSource(UniqueFd file, const struct stat& st)
    : m_file(std::move(file))
    , m_stat(st)
    , m_size(static_cast<std::uint64_t>(st.st_size))
{
}

ArchiveSource::ArchiveSource(ArchiveBuffer bytes)
    : m_bytes(std::move(bytes))
    , m_size(m_bytes.Size)
{
}

std::int64_t ArchiveSource::ReadAt(std::uint64_t offset, char* out, std::size_t size) const
{
    if (m_file)
        return fab::ReadAt(m_file.get(), offset, out, size);
    // Without this test, m_size - offset would wrap around for an offset past the end.
    if (offset >= m_size)
        return 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_size - offset));
    std::memcpy(out, m_bytes.Data.get() + offset, n);
    return static_cast<std::int64_t>(n);
}

bool ArchiveSource::IsFile(int fd) const
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    // A mapped buffer answers for the file behind it; a plain one has no m_file and matches
    // nothing.
    if (m_bytes.Mapped)
        return st.st_dev == m_bytes.Device && st.st_ino == m_bytes.Inode;
    return m_file && st.st_dev == m_stat.st_dev && st.st_ino == m_stat.st_ino;
}

}
