#pragma once
// Moving and checking whole runs of bytes at once: a zlib stream inflated in one call, a range
// of one file copied into another inside the kernel, and the CRC-32 of a buffer.
#include <cstddef>
#include <cstdint>

namespace fab {

// The bytes under one read or write when nobody watches the progress block by block.
inline constexpr std::size_t kBulkChunk = std::size_t(1) << 20;

// Inflates the zlib stream at the start of in into out, which it must fill exactly; the
// stream has to end there with the right checksum. False for anything else (data left over
// in out, a stream that goes on, damage), and for a stream whose header asks for a window
// smaller than 32 KiB, which only a reader that honours it can judge.
bool InflateWhole(const char* in, std::size_t inSize, char* out, std::size_t outSize);

// Copies size bytes at offset of from to the current position of to; returns how many were
// copied, fewer only when from ends early. Throws std::runtime_error when either file fails.
std::uint64_t CopyFileRange(int from, std::uint64_t offset, int to, std::uint64_t size);

// The CRC-32 of the bytes, continuing from crc (0 to start), as zlib's crc32 computes it.
std::uint32_t UpdateCrc32(std::uint32_t crc, const char* data, std::size_t size);

}
