#pragma once
// A move-only owner of a POSIX file descriptor, and the few reads and writes the archive needs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace fab {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) { }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }

    void reset(int fd = -1);
    // Gives up ownership without closing.
    int release() { return std::exchange(m_fd, -1); }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Reads up to size bytes at offset, retrying short reads; returns how many were read
// (fewer only at the end of the file). Returns -1 on a read error.
std::int64_t ReadAt(int fd, std::uint64_t offset, char* buffer, std::size_t size);

// Writes every byte or throws std::runtime_error naming the file.
void WriteAll(int fd, const char* data, std::size_t size, const std::string& name);

}
