#include "engine/UWebToWX.h"

#include "engine/Action.h"
#include "engine/Fabrikor.h"
#include "engine/TextCuts.h"
#include "platform/GObjectPtr.h"
#include "platform/ProcessFolders.h"

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace fab {

namespace {

std::string CanonicalPath(const std::string& path)
{
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    return error ? std::string() : canonical.lexically_normal().string();
}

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

}

TScriptCommand SplitScriptCommand(const std::string& text)
{
    TScriptCommand result;
    const size_t comma = text.find(',');
    const std::string_view afterComma = std::string_view(text).substr(comma == std::string::npos ? 0 : comma + 1);
    const std::string rest(FirstCharacters(afterComma, MaxScriptCommandLength));
    if (comma != std::string::npos)
        result.Target = TrimControls(text.substr(0, comma));
    const size_t second = rest.find(',');
    if (second == std::string::npos) {
        result.Command = TrimControls(rest);
        return result;
    }
    result.Command = TrimControls(rest.substr(0, second));
    result.Parameter = TrimControls(rest.substr(second + 1));
    return result;
}

std::string LocalPathOf(const std::string& address)
{
    std::string path;
    if (HasFileScheme(address))
        path = PathOfFileAddress(address);
    else if (!address.empty() && address.front() == '/')
        path = address;
    if (path.empty() || path.find('\0') != std::string::npos)
        return {};
    return CanonicalPath(path);
}

bool IsLocalPage(const std::string& address, const std::string& baseDir)
{
    if (baseDir.empty() || baseDir.front() != '/')
        return false;
    const std::string path = LocalPathOf(address);
    std::string base = CanonicalPath(baseDir);
    if (path.empty() || base.empty())
        return false;
    if (base.back() != '/')
        base += '/';
    return path.size() > base.size() && path.compare(0, base.size(), base) == 0;
}

void TWebToWX::SetAskingPage(std::string committedAddress, bool fromTopDocument)
{
    m_address = std::move(committedAddress);
    m_fromTopDocument = fromTopDocument;
    m_known = true;
}

bool TWebToWX::PageIsTrusted() const
{
    return m_known && m_fromTopDocument && IsLocalPage(m_address, BaseDir);
}

void TWebToWX::WX2Command(const std::string& kValue)
{
    const TScriptCommand parts = SplitScriptCommand(kValue);
    TXAction action(m_main);
    action.Target = parts.Target;
    action.Command = parts.Command;
    action.Parameter = parts.Parameter;
    TExecution execution;
    execution.Restricted = !PageIsTrusted();
    action.Execute(execution);
}

std::string TWebToWX::WX2GetValue(const std::string& origin)
{
    TXAction action(m_main);
    return action.ExpandVariables(origin);
}

}
