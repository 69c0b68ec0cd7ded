/*
 * Maps names written with either slash and in any letter case to paths that exist here.
 * ResolveFile first tries the name with its slashes turned and, when that does not exist, walks it
 * component by component, trying the exact spelling before scanning the folder. Nothing is cached,
 * so each call looks at the disk again.
 */
#include "platform/FileResolver.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace fab {

namespace fs = std::filesystem;

std::string ToSlashes(const std::string& name)
{
    std::string out = name;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool IsAbsoluteName(const std::string& name)
{
    return !name.empty() && (name[0] == '/' || name[0] == '\\');
}

static bool Exists(const fs::path& p)
{
    // Looks at the entry itself, so a link whose target is gone still counts as existing.
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) && !ec;
}

// Finds the entry of folder whose name equals component without regard to case.
static bool MatchComponent(const fs::path& folder, const std::string& component, fs::path& out)
{
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec)
        return false;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (strcasecmp(name.c_str(), component.c_str()) == 0) {
            out = folder / name;
            return true;
        }
    }
    return false;
}

std::string ResolveFile(const std::string& name)
{
    const std::string plain = ToSlashes(name);
    if (plain.empty() || Exists(plain))
        return plain;

    // An empty start keeps a relative name relative: "Docs\A.txt" can come back as "docs/a.txt".
    fs::path current = IsAbsoluteName(plain) ? fs::path("/") : fs::path();
    size_t pos = 0;
    while (pos <= plain.size()) {
        size_t next = plain.find('/', pos);
        if (next == std::string::npos)
            next = plain.size();
        const std::string component = plain.substr(pos, next - pos);
        pos = next + 1;
        if (component.empty() || component == ".")
            continue;
        fs::path exact = current / component;
        // ".." is appended untested and goes up from the folder matched so far.
        if (component == ".." || Exists(exact)) {
            current = exact;
            continue;
        }
        fs::path matched;
        // One component without a match ends the walk, so a half-corrected path is never returned.
        if (!MatchComponent(current, component, matched))
            return plain;
        current = matched;
    }
    return current.string();
}

bool FileExistsResolved(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(ResolveFile(name), ec);
}

}
