#include "platform/ExecutableResource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fab {

namespace {

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) { }
    Fd(Fd&& other) noexcept : m_fd(other.release()) { }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

struct ElfDeleter {
    void operator()(Elf* elf) const { elf_end(elf); }
};

// The descriptor stays the caller's. The first section with the name decides: if its bytes are not
// usable, the search ends with nullopt and does not go on to a later one.
std::optional<ElfSectionSpan> FindInOpenFile(int fd, const std::string& section)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // libelf requires this version handshake before elf_begin.
    if (elf_version(EV_CURRENT) == EV_NONE)
        return std::nullopt;
    std::unique_ptr<Elf, ElfDeleter> elf(elf_begin(fd, ELF_C_READ, nullptr));
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF)
        return std::nullopt;
    size_t names = 0;
    if (elf_getshdrstrndx(elf.get(), &names) != 0)
        return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    for (Elf_Scn* scn = elf_nextscn(elf.get(), nullptr); scn; scn = elf_nextscn(elf.get(), scn)) {
        GElf_Shdr header;
        if (!gelf_getshdr(scn, &header))
            continue;
        const char* name = elf_strptr(elf.get(), names, header.sh_name);
        if (!name || section != name)
            continue;
        // Comparing by subtraction avoids an overflowing sum, and the offset test before it keeps
        // the subtraction from wrapping. In a file of 1000 bytes, offset 900 with size 200 fails
        // because 200 is more than the 100 left.
        if (header.sh_type == SHT_NOBITS || header.sh_offset > fileSize || header.sh_size > fileSize - header.sh_offset)
            return std::nullopt;
        return ElfSectionSpan { header.sh_offset, header.sh_size };
    }
    return std::nullopt;
}

std::runtime_error CopyError(const std::string& file, const std::string& what)
{
    return std::runtime_error("Cannot read the project resource of " + file + ": " + what);
}

std::runtime_error WriteError(const std::string& target)
{
    return std::runtime_error("Cannot write " + target + ": " + std::strerror(errno));
}

void CopyBytes(int from, int to, ElfSectionSpan span, const std::string& file, const std::string& target)
{
    std::vector<char> block(64 * 1024);
    std::uint64_t done = 0;
    while (done < span.size) {
        const size_t want = static_cast<size_t>(std::min<std::uint64_t>(block.size(), span.size - done));
        const ssize_t got = ::pread(from, block.data(), want, static_cast<off_t>(span.offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw CopyError(file, got < 0 ? std::strerror(errno) : "the file ends early");
        for (ssize_t written = 0; written < got;) {
            const ssize_t n = ::write(to, block.data() + written, static_cast<size_t>(got - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw WriteError(target);
            written += n;
        }
        done += static_cast<std::uint64_t>(got);
    }
}

}

std::optional<ElfSectionSpan> FindElfSection(const std::string& file, const std::string& section)
{
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    return FindInOpenFile(fd.get(), section);
}

namespace {

Fd OpenToCopy(const std::string& file)
{
    Fd from(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0)
        throw CopyError(file, std::strerror(errno));
    return from;
}

ElfSectionSpan SectionToCopy(int from, const std::string& file, const std::string& section)
{
    const auto span = FindInOpenFile(from, section);
    if (!span)
        throw CopyError(file, "it has no section " + section);
    return *span;
}

}

std::uint64_t CopyElfSectionTo(const std::string& file, const std::string& section, int to, const std::string& target)
{
    const Fd from = OpenToCopy(file);
    const ElfSectionSpan span = SectionToCopy(from.get(), file, section);
    CopyBytes(from.get(), to, span, file, target);
    return span.size;
}

std::uint64_t CopyElfSection(const std::string& file, const std::string& section, const std::string& target)
{
    const Fd from = OpenToCopy(file);
    const ElfSectionSpan span = SectionToCopy(from.get(), file, section);
    if (span.size == 0)
        return 0;
    Fd to(CreateCopyTarget(target));
    CopyBytes(from.get(), to.get(), span, file, target);
    FinishCopyTarget(to.release(), target);
    return span.size;
}

int CreateCopyTarget(const std::string& target)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw std::runtime_error("Cannot create file \"" + target + "\". " + std::strerror(errno));
    return fd;
}

void FinishCopyTarget(int fd, const std::string& target)
{
    if (::close(fd) != 0)
        throw WriteError(target);
}

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink(kSelfExecutable, buffer.data(), buffer.size());
        if (n < 0)
            throw std::runtime_error(std::string("Cannot find the program's own file: ") + std::strerror(errno));
        // readlink cuts a long path without saying so. A result that fills the buffer may be cut,
        // so 4096 bytes in a buffer of 4096 leads to another try with 8192.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

}
