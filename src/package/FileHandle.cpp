/*
 * Owns file descriptors and carries partial or interrupted system calls on until the whole read or
 * write is done.
 */
#include "package/FileHandle.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace fab {

// The new descriptor is stored before the old one is closed. Passing the one already held would
// close it and still keep its number.
void UniqueFd::reset(int fd)
{
    const int old = std::exchange(m_fd, fd);
    if (old >= 0)
        ::close(old);
}

std::int64_t ReadAt(int fd, std::uint64_t offset, char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // pread leaves the descriptor's file position where it is.
        const ssize_t n = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

void WriteAll(int fd, const char* data, std::size_t size, const std::string& name)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes written in earlier rounds stay in the file when this throws.
        if (n < 0)
            throw std::runtime_error("Cannot write " + name + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

}
