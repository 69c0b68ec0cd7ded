#include "package/TempFolder.h"

#include "package/FileHandle.h"
#include "platform/GObjectPtr.h"
#include "platform/ProcessFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fab {

namespace {

// Far more than any machine keeps; the bound only guarantees that the search ends.
constexpr unsigned kMaxTempNumber = 1000000;

bool IsFolderNoFollow(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> EntryNames(int dir)
{
    std::vector<std::string> names;
    // closedir also closes the descriptor its stream was made from, so the stream gets a duplicate
    // and the caller's dir stays open for the deletions that follow.
    const int copy = ::dup(dir);
    if (copy < 0)
        throw std::runtime_error(std::strerror(errno));
    std::unique_ptr<DIR, int (*)(DIR*)> stream(::fdopendir(copy), &::closedir);
    if (!stream) {
        ::close(copy);
        throw std::runtime_error(std::strerror(errno));
    }
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

// Deletes the folder `name` of the folder parent, whose full path is path, with its contents.
void DeleteFolderAt(int parent, const std::string& name, const std::string& path)
{
    // The entry being worked on, for the error text. Each level catches the error of the level
    // below and throws its own, so the final message names the outermost folder and the entry
    // directly inside it that failed.
    std::string current;
    try {
        UniqueFd dir(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dir)
            throw std::runtime_error(std::strerror(errno));
        struct stat st {};
        // Entries of a write-protected folder cannot be removed until it is writable again.
        if (::fstat(dir.get(), &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
            ::fchmod(dir.get(), (st.st_mode & 07777) | S_IRWXU);
        // The names are collected before anything is deleted, so removing entries cannot disturb a
        // directory scan in progress.
        for (const std::string& entry : EntryNames(dir.get())) {
            current = entry;
            struct stat est {};
            if (::fstatat(dir.get(), entry.c_str(), &est, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(est.st_mode))
                DeleteFolderAt(dir.get(), entry, path + "/" + entry);
            else
                ::unlinkat(dir.get(), entry.c_str(), 0);  // a failure shows when the folder goes
        }
        // From here a failure concerns the folder itself, so the message ends with an empty entry
        // name.
        current.clear();
        dir.reset();
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0)
            throw std::runtime_error(std::strerror(errno));
    } catch (const std::exception&) {
        throw std::runtime_error("Aborted deleting Directory: " + path + "file: " + current);
    }
}

}

std::string CreateTempFolderIn(const std::string& parent)
{
    std::string base = parent;
    if (base.empty() || base.back() != '/')
        base += '/';
    // mkdir is both the test and the claim, so two processes cannot get the same number. With
    // WXTemp1 and WXTemp2 present, the third call makes WXTemp3.
    for (unsigned n = 1; n <= kMaxTempNumber; ++n) {
        const std::string folder = base + "WXTemp" + std::to_string(n);
        if (::mkdir(folder.c_str(), 0700) == 0)
            return folder;
        // Only a taken name is worth another number; other errors end the search at once.
        if (errno != EEXIST)
            throw std::runtime_error("Unable to create the temporary folder " + folder + ": " + std::strerror(errno));
    }
    throw std::runtime_error("Unable to create a temporary folder in " + base + ": every number is taken");
}

void CreateTempFolder()
{
    TempFolder = CreateTempFolderIn(GetTempDir());
}

void DeleteFolder(const std::string& folder)
{
    if (!IsFolderNoFollow(folder))
        return;
    DeleteFolderAt(AT_FDCWD, folder, folder);
}

void FinalizeProjectFolders() noexcept
{
    try {
        if (!TempFolder.empty() && IsFolderNoFollow(TempFolder))
            DeleteFolder(TempFolder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fabrikor: %s\n", e.what());
    }
    // Both are cleared even after a failed deletion, so a second call finds an empty TempFolder
    // and deletes nothing.
    TempFolder.clear();
    BaseDir.clear();
}

}
