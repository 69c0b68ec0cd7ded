/*
 * Implements the growing byte stream and the bounds-checked little-endian access that the resource
 * code parses and writes with. The stream keeps its position at or before the end of its bytes,
 * and its reads depend on that.
 */
#include "resources/ResourceBytes.h"

#include <cstring>

namespace fab {

void MemoryStream::Clear()
{
    m_bytes.clear();
    m_position = 0;
}

void MemoryStream::SetSize(size_t size)
{
    m_bytes.resize(size);
    // Seeking to the same position clamps it when the buffer has shrunk.
    Seek(m_position);
}

void MemoryStream::Write(const void* data, size_t count)
{
    if (count == 0)
        return;
    // Bytes already under the position are overwritten; only the part past the end grows the
    // buffer.
    if (m_position + count > m_bytes.size())
        m_bytes.resize(m_position + count);
    std::memcpy(m_bytes.data() + m_position, data, count);
    m_position += count;
}

void MemoryStream::WriteU16(uint16_t value)
{
    uint8_t b[2];
    PutU16(b, value);
    Write(b, 2);
}

void MemoryStream::WriteU32(uint32_t value)
{
    uint8_t b[4];
    PutU32(b, value);
    Write(b, 4);
}

void MemoryStream::ReadBuffer(void* data, size_t count)
{
    // The subtraction cannot wrap, as the position never exceeds the size.
    if (count > m_bytes.size() - m_position)
        throw StreamReadError();
    if (count != 0)
        std::memcpy(data, m_bytes.data() + m_position, count);
    m_position += count;
}

Bytes MemoryStream::ReadRest()
{
    Bytes rest(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position), m_bytes.end());
    m_position = m_bytes.size();
    return rest;
}

void RequireBytes(ByteSpan data, uint64_t offset, uint64_t count, const char* what)
{
    // Subtracting avoids the overflow that offset + count could have. For 10 bytes, offset 8 and
    // count 4, it compares 4 with 2 and raises.
    if (offset > data.size() || count > data.size() - offset)
        throw ResourceError(std::string(what) + " is too short: it ends before its headers say it does");
}

uint16_t ReadU16(ByteSpan data, size_t offset, const char* what)
{
    RequireBytes(data, offset, 2, what);
    return static_cast<uint16_t>(data[offset] | data[offset + 1] << 8);
}

uint32_t ReadU32(ByteSpan data, size_t offset, const char* what)
{
    RequireBytes(data, offset, 4, what);
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8
        | static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
}

void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}
