#include "package/ProjectUnpack.h"

#include "package/ZLIBArchive.h"
#include "platform/ExecutableResource.h"

#include <dirent.h>
#include <functional>
#include <glib.h>
#include <memory>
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

void ExtractArchive(TZLBArchive& reader, const std::string& archive, const std::string& folder, UnpackBudget& budget)
{
    reader.ExtractLimit = budget.bytes;
    reader.Interrupted = budget.interrupted;
    reader.Open(archive);
    reader.ExtractAll(folder);
    reader.Close();
    budget.bytes = reader.ExtractLimit;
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

void ExtractNested(const std::string& archive, int depth, UnpackBudget& budget)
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
    ExtractArchive(reader, archive, target, budget);
    for (const std::string& name : FolderEntries(target)) {
        if (HasArchiveExtension(name))
            ExtractNested(target + "/" + name, depth + 1, budget);
    }
    ::unlink(archive.c_str());
}

}

bool HasProjectResource(const std::string& executable) noexcept
{
    try {
        return FindElfSection(executable, kProjectResource).has_value();
    } catch (...) {
        return false;
    }
}

void SaveProjectResource(const std::string& executable, const std::string& target)
{
    CopyElfSection(executable, kProjectResource, target);
}

void ExtractProject(const std::string& projectArchive, std::uint64_t limit, std::function<bool()> interrupted)
{
    const auto slash = projectArchive.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : projectArchive.substr(0, slash + 1);
    UnpackBudget budget { limit, std::move(interrupted) };
    TZLBArchive reader;
    ExtractArchive(reader, projectArchive, folder, budget);

    ExtractArchive(reader, folder + "gfx.x", folder + "Graphics/", budget);
    ::unlink((folder + "gfx.x").c_str());

    if (FileExists(folder + "snd.x")) {
        ExtractArchive(reader, folder + "snd.x", folder + "Sounds/", budget);
        ::unlink((folder + "snd.x").c_str());
    }
    if (FileExists(folder + "Additional.x"))
        ExtractNested(folder + "Additional.x", 1, budget);
}

void ExtractNestedArchive(const std::string& archive)
{
    UnpackBudget budget;
    ExtractNested(archive, 1, budget);
}

}
