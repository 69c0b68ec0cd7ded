#include "package/ProjectUnpack.h"

#include "package/FileHandle.h"
#include "package/ZLIBArchive.h"
#include "platform/CallbackGuard.h"
#include "platform/ExecutableResource.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <functional>
#include <glib.h>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fab {

namespace {

// What one unpacking may still write, shared by every archive it opens, and the check that
// may end it early.
struct UnpackBudget {
    std::uint64_t bytes = kDefaultExtractLimit;
    std::function<bool()> interrupted;
};

bool FileExists(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Inner archives are unpacked right after their archive and then deleted, so those of a
// moderate size stay in memory in between instead of crossing the disk twice.
constexpr std::uint32_t kKeepInMemoryLimit = 256u << 20;

// The inner archives one extraction kept in memory, by name.
using KeptArchives = std::map<std::string, ArchiveBuffer>;

// Unpacks the archive, from memory when kept holds it, else from its file.
void ExtractArchive(TZLBArchive& reader, const std::string& archive, const ArchiveBuffer* kept, const std::string& folder,
                    UnpackBudget& budget)
{
    reader.ExtractLimit = budget.bytes;
    reader.Interrupted = budget.interrupted;
    // The folders of an unpacking are its own; on a failure they are deleted as a whole.
    reader.ExtractInParallel = true;
    if (kept)
        reader.OpenInMemory(archive, *kept);
    else
        reader.Open(archive);
    reader.ExtractAll(folder);
    reader.Close();
    budget.bytes = reader.ExtractLimit;
}

// The bytes [offset, offset + size) of an open file, mapped; null when they cannot be. The
// mapping begins at the page the offset lies in.
std::shared_ptr<char[]> MapRange(int fd, std::uint64_t offset, std::size_t size)
{
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = offset / page * page;
    const auto length = static_cast<std::size_t>(offset - start + size);
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(start));
    if (map == MAP_FAILED)
        return nullptr;
    const std::shared_ptr<char[]> whole(static_cast<char*>(map), [length](char* p) { ::munmap(p, length); });
    return std::shared_ptr<char[]>(whole, whole.get() + (offset - start));
}

// The saved project archive mapped into memory, so that its inner archives are read where
// they lie; nothing when it cannot be mapped, and the reader then opens the file and reports
// what is wrong with it. The file lies in the unpacking's own folder, where nothing else
// changes it while it is mapped.
std::optional<ArchiveBuffer> MapArchive(const std::string& file)
{
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return std::nullopt;
    const auto size = static_cast<std::size_t>(st.st_size);
    std::shared_ptr<char[]> bytes = MapRange(fd.get(), 0, size);
    if (!bytes)
        return std::nullopt;
    return ArchiveBuffer { std::move(bytes), size, true, st.st_dev, st.st_ino };
}

// Takes the archive of that name out of kept; nothing when it is not there.
std::optional<ArchiveBuffer> TakeKept(KeptArchives& kept, const std::string& name)
{
    const auto found = kept.find(name);
    if (found == kept.end())
        return std::nullopt;
    ArchiveBuffer bytes = std::move(found->second);
    kept.erase(found);
    return bytes;
}

bool HasArchiveExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot != std::string::npos && g_ascii_strcasecmp(name.c_str() + dot, ".x") == 0;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

void ExtractNested(const std::string& archive, const ArchiveBuffer* bytes, int depth, UnpackBudget& budget)
{
    if (depth > kMaxArchiveNesting)
        throw EArchiveError("Archives are nested more than " + std::to_string(kMaxArchiveNesting) + " deep");
    const auto slash = archive.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : archive.substr(0, slash + 1);
    const std::string file = archive.substr(folder.size());
    const std::string base = file.substr(0, file.rfind('.'));
    // A base name of "", "." or ".." would name the archive's own folder or its parent.
    if (base.empty() || base == "." || base == "..")
        throw EArchiveError("Unable to create destination path");
    const std::string target = folder + base;
    // The folder exists even when the archive holds nothing.
    if (g_mkdir_with_parents(target.c_str(), 0777) != 0)
        throw EArchiveError("Unable to create destination path");

    TZLBArchive reader;
    reader.KeepInMemory = [](const std::string& name, std::uint32_t size) {
        return size <= kKeepInMemoryLimit && HasArchiveExtension(name);
    };
    ExtractArchive(reader, archive, bytes, target, budget);
    KeptArchives kept = std::move(reader.KeptInMemory);
    std::vector<std::string> names = FolderEntries(target);
    for (const auto& [name, data] : kept)
        names.push_back(name);
    for (const std::string& name : names) {
        if (!HasArchiveExtension(name))
            continue;
        const std::optional<ArchiveBuffer> inner = TakeKept(kept, name);
        ExtractNested(target + "/" + name, inner ? &*inner : nullptr, depth + 1, budget);
    }
    if (!bytes)
        ::unlink(archive.c_str());
}

}

bool HasProjectResource(const std::string& executable) noexcept
{
    try {
        return FindElfSection(executable, kProjectResource).has_value();
    } catch (...) {
        LogDroppedError("HasProjectResource");
        return false;
    }
}

void SaveProjectResource(const std::string& executable, const std::string& target)
{
    CopyElfSection(executable, kProjectResource, target);
}

namespace {

// The unpacking of the project archive, read from bytes when there are some, else from the
// file; projectArchive names it, and its folder is the folder the project goes into.
void ExtractProjectFrom(const std::string& projectArchive, const ArchiveBuffer* bytes, std::uint64_t limit,
                        std::function<bool()> interrupted)
{
    const auto slash = projectArchive.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : projectArchive.substr(0, slash + 1);
    UnpackBudget budget { limit, std::move(interrupted) };
    TZLBArchive reader;
    reader.KeepInMemory = [](const std::string& name, std::uint32_t size) {
        return size <= kKeepInMemoryLimit && (name == "gfx.x" || name == "snd.x" || name == "Additional.x");
    };
    ExtractArchive(reader, projectArchive, bytes, folder, budget);
    KeptArchives kept = std::move(reader.KeptInMemory);
    reader.KeepInMemory = nullptr;

    // Each inner archive is read from memory when it was kept there, else from its file,
    // which is deleted once unpacked.
    const auto unpack = [&](const std::string& name, const std::string& into) {
        const std::optional<ArchiveBuffer> bytes = TakeKept(kept, name);
        ExtractArchive(reader, folder + name, bytes ? &*bytes : nullptr, folder + into, budget);
        if (!bytes)
            ::unlink((folder + name).c_str());
    };
    unpack("gfx.x", "Graphics/");
    if (kept.count("snd.x") || FileExists(folder + "snd.x"))
        unpack("snd.x", "Sounds/");
    const std::optional<ArchiveBuffer> additional = TakeKept(kept, "Additional.x");
    if (additional || FileExists(folder + "Additional.x"))
        ExtractNested(folder + "Additional.x", additional ? &*additional : nullptr, 1, budget);
}

// The executable's project resource mapped where it lies; nothing when the executable has
// none, an empty one, or cannot be mapped. The running program's file cannot change while it
// runs. The file the bytes stand for is left for the caller to name.
std::optional<ArchiveBuffer> MapProjectResource(const std::string& executable)
{
    const std::optional<ElfSectionSpan> span = FindElfSection(executable, kProjectResource);
    if (!span || span->size == 0)
        return std::nullopt;
    UniqueFd fd(::open(executable.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    const auto size = static_cast<std::size_t>(span->size);
    std::shared_ptr<char[]> bytes = MapRange(fd.get(), span->offset, size);
    if (!bytes)
        return std::nullopt;
    return ArchiveBuffer { std::move(bytes), size, true, 0, 0 };
}

}

void ExtractProject(const std::string& projectArchive, std::uint64_t limit, std::function<bool()> interrupted)
{
    const std::optional<ArchiveBuffer> mapped = MapArchive(projectArchive);
    ExtractProjectFrom(projectArchive, mapped ? &*mapped : nullptr, limit, std::move(interrupted));
}

void SaveAndExtractProject(const std::string& executable, const std::string& target, std::uint64_t limit,
                           std::function<bool()> interrupted)
{
    std::optional<ArchiveBuffer> resource = MapProjectResource(executable);
    if (!resource) {
        SaveProjectResource(executable, target);
        ExtractProject(target, limit, std::move(interrupted));
        return;
    }
    UniqueFd saved(CreateCopyTarget(target));
    struct stat st {};
    if (::fstat(saved.get(), &st) != 0)
        throw std::runtime_error("Cannot create file \"" + target + "\". " + std::strerror(errno));
    // The archive the entries come from is the saved copy: none of them may overwrite it.
    resource->Device = st.st_dev;
    resource->Inode = st.st_ino;
    std::exception_ptr saveFailure;
    std::thread saver([&] {
        try {
            CopyElfSectionTo(executable, kProjectResource, saved.get(), target);
        } catch (...) {
            saveFailure = std::current_exception();
        }
    });
    std::exception_ptr extractFailure;
    try {
        ExtractProjectFrom(target, &*resource, limit, std::move(interrupted));
    } catch (...) {
        extractFailure = std::current_exception();
    }
    saver.join();
    if (!saveFailure) {
        try {
            FinishCopyTarget(saved.release(), target);
        } catch (...) {
            saveFailure = std::current_exception();
        }
    }
    // The copy fails first, as it would have before any unpacking.
    if (saveFailure)
        std::rethrow_exception(saveFailure);
    if (extractFailure)
        std::rethrow_exception(extractFailure);
}

void ExtractNestedArchive(const std::string& archive)
{
    UnpackBudget budget;
    ExtractNested(archive, nullptr, 1, budget);
}

}
