#pragma once
// Byte-level helpers of the resource classes: the error types, a growable memory stream and
// little-endian reads that never run past the end of the data they are given.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace fab {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

// Every failure of the resource classes is one of these, with an English text.
class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when a read needs more bytes than a stream still holds.
class StreamReadError : public ResourceError {
public:
    StreamReadError() : ResourceError("Stream read error") {}
};

// Raised when a picture is given a source it cannot take over.
class AssignError : public ResourceError {
public:
    AssignError(const std::string& source, const std::string& target)
        : ResourceError("Cannot assign a " + source + " to a " + target) {}
};

// A byte buffer with a position: writes grow it, reads fail instead of running short.
class MemoryStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(Bytes bytes) : m_bytes(std::move(bytes)) {}

    const Bytes& bytes() const { return m_bytes; }
    ByteSpan span() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }
    size_t Position() const { return m_position; }
    // Positions past the end are clamped to the end.
    void Seek(size_t position) { m_position = position < m_bytes.size() ? position : m_bytes.size(); }
    void Clear();
    void SetSize(size_t size);
    uint8_t* data() { return m_bytes.data(); }

    void Write(const void* data, size_t count);
    void Write(ByteSpan data) { Write(data.data(), data.size()); }
    void WriteU8(uint8_t value) { Write(&value, 1); }
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteText(const std::string& text) { Write(text.data(), text.size()); }
    // Reads exactly count bytes or raises StreamReadError, leaving the position unchanged.
    void ReadBuffer(void* data, size_t count);
    // The bytes from the position to the end; the position moves to the end.
    Bytes ReadRest();

private:
    Bytes m_bytes;
    size_t m_position = 0;
};

// Little-endian reads at an offset; data too short raises ResourceError naming `what`.
uint16_t ReadU16(ByteSpan data, size_t offset, const char* what);
uint32_t ReadU32(ByteSpan data, size_t offset, const char* what);
inline int32_t ReadI32(ByteSpan data, size_t offset, const char* what)
{
    return static_cast<int32_t>(ReadU32(data, offset, what));
}
// Raises unless `count` bytes from `offset` lie inside the data (sizes in 64 bits, no wrap).
void RequireBytes(ByteSpan data, uint64_t offset, uint64_t count, const char* what);

// Little-endian writes into a buffer that the caller has made large enough.
void PutU16(uint8_t* at, uint16_t value);
void PutU32(uint8_t* at, uint32_t value);

}
