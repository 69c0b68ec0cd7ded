#pragma once
// A read-only inflating stream over a range of an archive: it reads the zlib stream that
// starts at an offset, never past the end of the range, and delivers its inflated bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fab {

class ArchiveSource;

// Damaged zlib data, or a read error of the underlying file.
class EInflateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InflateStream {
public:
    InflateStream(const ArchiveSource& source, std::uint64_t offset, std::uint64_t end);
    ~InflateStream();
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    // Delivers up to size bytes; fewer only when the zlib stream or its input has ended.
    std::size_t Read(char* out, std::size_t size);
    // True when the stream would deliver at least one byte more.
    bool HasMoreData();

private:
    void Refill();

    struct State;
    std::unique_ptr<State> m_state;
    const ArchiveSource& m_source;
    std::uint64_t m_next;
    std::uint64_t m_end;
    std::vector<unsigned char> m_input;
    bool m_streamEnded = false;
};

}
