#include "package/BulkData.h"

#include "package/FileHandle.h"

#include <cerrno>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace fab {

namespace {

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One per thread: a decompressor may not be shared between threads at once.
libdeflate_decompressor* ThreadDecompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
    return decompressor.get();
}

std::uint64_t CopyByReading(int from, std::uint64_t offset, int to, std::uint64_t size)
{
    std::vector<char> block(kBulkChunk);
    std::uint64_t done = 0;
    while (done < size) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - done));
        const std::int64_t got = ReadAt(from, offset + done, block.data(), want);
        if (got < 0)
            throw std::runtime_error(std::string("Cannot read the archive: ") + std::strerror(errno));
        WriteAll(to, block.data(), static_cast<std::size_t>(got), "the extracted file");
        done += static_cast<std::uint64_t>(got);
        // ReadAt retries short reads itself, so a short count here means that from has ended.
        if (static_cast<std::size_t>(got) < want)
            break;
    }
    return done;
}

}

bool InflateWhole(const char* in, std::size_t inSize, char* out, std::size_t outSize)
{
    // A header that declares a window under 32 KiB is left to zlib: built strict, it refuses
    // distances beyond that window, which this inflater never checks.
    if (inSize < 2 || (static_cast<unsigned char>(in[0]) >> 4) != 7)
        return false;
    libdeflate_decompressor* d = ThreadDecompressor();
    if (!d)
        return false;
    std::size_t used = 0;
    // With null in place of the output count, success requires exactly outSize bytes.
    return libdeflate_zlib_decompress_ex(d, in, inSize, out, outSize, &used, nullptr) == LIBDEFLATE_SUCCESS;
}

std::uint64_t CopyFileRange(int from, std::uint64_t offset, int to, std::uint64_t size)
{
    std::uint64_t done = 0;
    while (done < size) {
        // Passing the address of at leaves the file position of from alone, while the null for to
        // makes the kernel write at that file's current position and advance it.
        auto at = static_cast<off64_t>(offset + done);
        const ssize_t n = ::copy_file_range(from, &at, to, nullptr, static_cast<std::size_t>(std::min<std::uint64_t>(size - done, 1u << 30)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // The fallback starts again at offset, so it is taken only while nothing has been copied;
        // later it would write the first bytes twice.
        if (n < 0 && done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return CopyByReading(from, offset, to, size);
        if (n < 0)
            throw std::runtime_error(std::string("Cannot copy from the archive: ") + std::strerror(errno));
        if (n == 0)
            break;
        done += static_cast<std::uint64_t>(n);
    }
    return done;
}

std::uint32_t UpdateCrc32(std::uint32_t crc, const char* data, std::size_t size)
{
    return libdeflate_crc32(crc, data, size);
}

}
