/*
 * Turns a folder tree into a sorted map of names and contents, so two trees compare equal whatever
 * order the disk lists them in, and prints such a result for failed tests.
 */
#include "support/FolderContents.h"

#include "support/ScratchDir.h"

namespace fab::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> FilesBelow(const fs::path& folder, std::uintmax_t wholeUpTo)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_directory())
            files[name] = "<folder>";
        else if (entry.file_size() > wholeUpTo)
            files[name] = "<" + std::to_string(entry.file_size()) + " bytes>";
        else
            files[name] = ReadFileBytes(entry.path());
    }
    return files;
}

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    out << "error \"" << o.Error << "\", files:";
    for (const auto& [name, bytes] : o.Files)
        out << " " << name << " (" << bytes.size() << " bytes, " << bytes.substr(0, 12) << ")";
    return out;
}

}
