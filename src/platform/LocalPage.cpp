#include "platform/LocalPage.h"

#include "platform/GObjectPtr.h"

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace fab {

namespace {

bool HasFileScheme(const std::string& address)
{
    return address.size() >= 5 && g_ascii_strncasecmp(address.c_str(), "file:", 5) == 0;
}

std::string PathOfFileAddress(std::string address)
{
    // A file address carries a literal "#" or "?" escaped, so these end its path.
    address = address.substr(0, address.find_first_of("#?"));
    gchar* host = nullptr;
    GCharPtr path(g_filename_from_uri(address.c_str(), &host, nullptr));
    GCharPtr hostHolder(host);
    if (!path || (host && g_ascii_strcasecmp(host, "localhost") != 0))
        return {};
    return path.get();
}

std::string WithFinalSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

bool Inside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

// The path with every link resolved; empty when any part of it does not exist.
std::string Canonical(const std::string& path)
{
    std::error_code error;
    const auto canonical = std::filesystem::canonical(std::filesystem::path(path), error);
    return error ? std::string() : canonical.string();
}

}

std::string LocalPathOf(const std::string& address)
{
    std::string path;
    if (HasFileScheme(address))
        path = PathOfFileAddress(address);
    else if (!address.empty() && address.front() == '/')
        path = address;
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return {};
    return std::filesystem::path(path).lexically_normal().string();
}

bool IsLocalPage(const std::string& address, const std::string& baseDir)
{
    if (baseDir.empty() || baseDir.front() != '/')
        return false;
    const std::string written = LocalPathOf(address);
    if (!Inside(written, WithFinalSlash(std::filesystem::path(baseDir).lexically_normal().string())))
        return false;
    // A link inside the base folder may lead out of it, and a path that names nothing
    // (a missing file, a folder) is no page of the project.
    const std::string canonical = Canonical(written);
    std::error_code error;
    if (canonical.empty() || !std::filesystem::is_regular_file(canonical, error))
        return false;
    return Inside(canonical, WithFinalSlash(Canonical(baseDir)));
}

}
