/*
 * Inflates a zlib stream piece by piece from a range of an ArchiveSource. Read calls Refill
 * whenever zlib has no input left, and HasMoreData tries one byte further to see whether the
 * stream goes on. The source is held by reference and has to outlive this object.
 */
#include "package/InflateStream.h"

#include "package/ArchiveSource.h"

#include <algorithm>

#include <zlib.h>

namespace fab {

namespace {
constexpr std::size_t kInputBlock = 256 * 1024;
}

struct InflateStream::State {
    z_stream z {};
};

// The end is cut to the source's size but never lies before offset: with 1000 bytes, offset 200
// and end 5000 stop at 1000, and offset 1200 gives an empty range.
InflateStream::InflateStream(const ArchiveSource& source, std::uint64_t offset, std::uint64_t end)
    : m_state(std::make_unique<State>())
    , m_source(source)
    , m_next(offset)
    , m_end(std::max(offset, std::min(end, source.Size())))
{
    if (!source.Memory())
        m_input.resize(kInputBlock);
    if (inflateInit(&m_state->z) != Z_OK)
        throw EInflateError("zlib cannot start inflating");
}

InflateStream::~InflateStream()
{
    inflateEnd(&m_state->z);
}

// Leaves avail_in at 0 when the range is used up, which Read takes as the end of input.
void InflateStream::Refill()
{
    const std::uint64_t left = m_end - m_next;
    if (left == 0)
        return;
    if (const char* memory = m_source.Memory()) {
        // A buffer is inflated where it lies.
        const auto want = static_cast<uInt>(std::min<std::uint64_t>(left, 1u << 30));
        m_state->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(memory + m_next));
        m_state->z.avail_in = want;
        m_next += want;
        return;
    }
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, m_input.size()));
    const std::int64_t got = m_source.ReadAt(m_next, reinterpret_cast<char*>(m_input.data()), want);
    if (got < 0)
        throw EInflateError("the archive cannot be read");
    if (got == 0) {
        // The file is shorter than it was when its range was chosen: its input has ended.
        m_end = m_next;
        return;
    }
    m_next += static_cast<std::uint64_t>(got);
    m_state->z.next_in = m_input.data();
    m_state->z.avail_in = static_cast<uInt>(got);
}

std::size_t InflateStream::Read(char* out, std::size_t size)
{
    z_stream& z = m_state->z;
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = static_cast<uInt>(size);
    while (z.avail_out > 0 && !m_streamEnded) {
        if (z.avail_in == 0) {
            Refill();
            if (z.avail_in == 0)
                break;
        }
        // Z_BUF_ERROR with no input left is not damage: the next round refills and carries on.
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            m_streamEnded = true;
        else if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_in == 0))
            throw EInflateError("the zlib stream is damaged");
    }
    return size - z.avail_out;
}

// Consumes the byte it finds. After a Read that filled its buffer exactly, this call also lets
// zlib reach the checksum at the stream's end, and throws if it is wrong.
bool InflateStream::HasMoreData()
{
    char probe = 0;
    return Read(&probe, 1) == 1;
}

}
