/*
 * Keeps named text values in one group of a GLib key file, reading the whole file again for each
 * operation instead of holding it in memory. Names are escaped into characters a key can hold, and
 * a lookup unescapes and case-folds the stored keys until one matches. Write and Remove load,
 * find, change and save the same key-file object, so the other groups in the file are carried
 * along.
 */
#include "platform/SettingsStore.h"

#include "platform/GObjectPtr.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace fab {

namespace {

// The unnamed default value has an empty name; a key must not be empty.
constexpr const char* kDefaultKey = "@";

struct KeyFileDeleter {
    void operator()(GKeyFile* k) const { g_key_file_free(k); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// g_strfreev frees the strings as well as the array, so one holder owns the whole list.
struct StrvDeleter {
    void operator()(gchar** v) const { g_strfreev(v); }
};
using StrvPtr = std::unique_ptr<gchar*, StrvDeleter>;

// The bytes of a non-ASCII UTF-8 character fail this test whatever the locale, so such a character
// is escaped byte by byte.
bool IsPlainKeyChar(unsigned char c)
{
    return g_ascii_isalnum(c) || c == '_' || c == '-' || c == '.' || c == ' ';
}

// Returns -1 for anything but a hex digit, which tells UnescapeSettingName to leave the text as it
// stands.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Both sides of a name comparison pass through here. Case folding needs valid UTF-8, so bad bytes
// are replaced first; the result is for comparing, not for storing.
std::string Folded(const std::string& name)
{
    GCharPtr valid(g_utf8_make_valid(name.c_str(), static_cast<gssize>(name.size())));
    GCharPtr folded(g_utf8_casefold(valid.get(), -1));
    return folded.get();
}

// Reads the file as it is now; a missing or unreadable file is an empty store.
KeyFilePtr Load(const std::string& fileName)
{
    KeyFilePtr file(g_key_file_new());
    // The error is ignored because a missing file is normal before the first Write, which then
    // starts from an empty key file.
    g_key_file_load_from_file(file.get(), fileName.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
    return file;
}

// The stored key whose name matches without regard to case; the first one wins.
std::optional<std::string> FindKey(GKeyFile* file, const char* group, const std::string& name)
{
    // Null when the group does not exist yet.
    StrvPtr keys(g_key_file_get_keys(file, group, nullptr, nullptr));
    if (!keys)
        return std::nullopt;
    const std::string wanted = Folded(name);
    for (gchar** k = keys.get(); *k; ++k) {
        // Returns the key as stored, so that writing "home" reuses a key first written as "Home"
        // instead of adding a second one.
        if (Folded(UnescapeSettingName(*k)) == wanted)
            return std::string(*k);
    }
    return std::nullopt;
}

void Save(GKeyFile* file, const std::string& fileName)
{
    GCharPtr folder(g_path_get_dirname(fileName.c_str()));
    // The mode applies to folders made here; existing ones keep theirs.
    if (g_mkdir_with_parents(folder.get(), 0700) != 0)
        throw std::runtime_error("Cannot make the settings folder " + std::string(folder.get()) + ": " + std::strerror(errno));
    gsize length = 0;
    GCharPtr data(g_key_file_to_data(file, &length, nullptr));
    GError* error = nullptr;
    // g_file_set_contents writes a temporary file beside the target and renames it.
    if (!g_file_set_contents_full(fileName.c_str(), data.get(), static_cast<gssize>(length),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        // The message belongs to the error, so it is copied before the error is cleared.
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("Cannot save the settings file " + fileName + ": " + message);
    }
}

}

std::string EscapeSettingName(const std::string& name)
{
    // A name that is itself "@" becomes "%40" below and so cannot collide with the key of the
    // empty name.
    if (name.empty())
        return kDefaultKey;
    static const char* hex = "0123456789ABCDEF";
    std::string key;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Blanks at either end would be trimmed by the key-file reader.
        bool edgeBlank = c == ' ' && (i == 0 || i + 1 == name.size());
        if (IsPlainKeyChar(c) && !edgeBlank) {
            key += static_cast<char>(c);
        } else {
            key += '%';
            // "=" is hex 3D: the upper half gives "3" and the lower half "D", so "a=b" is kept as
            // "a%3Db".
            key += hex[c >> 4];
            key += hex[c & 15];
        }
    }
    return key;
}

std::string UnescapeSettingName(const std::string& key)
{
    if (key == kDefaultKey)
        return {};
    std::string name;
    for (size_t i = 0; i < key.size(); ++i) {
        // Both digits must be present. A "%" without two hex digits after it, as in "50%", is kept
        // as plain text.
        if (key[i] == '%' && i + 2 < key.size()) {
            int high = HexValue(key[i + 1]);
            int low = HexValue(key[i + 2]);
            if (high >= 0 && low >= 0) {
                name += static_cast<char>(high * 16 + low);
                // Together with the loop's own step this passes all three characters of an escape
                // such as "%3D".
                i += 2;
                continue;
            }
        }
        name += key[i];
    }
    return name;
}

TSettingsStore::TSettingsStore(std::string fileName, std::string group)
    : m_fileName(std::move(fileName))
    , m_group(std::move(group))
{
}

TSettingsStore TSettingsStore::Browser() const
{
    return TSettingsStore(m_fileName, BrowserGroup);
}

// ForProgram names the settings file after this text, so a renamed executable gets a file of its
// own. The program name GLib knows stands in when the link cannot be read.
std::string TSettingsStore::ExecutableFileName()
{
    GError* error = nullptr;
    GCharPtr target(g_file_read_link("/proc/self/exe", &error));
    g_clear_error(&error);
    if (!target)
        return g_get_prgname() ? g_get_prgname() : "fabrikor";
    GCharPtr base(g_path_get_basename(target.get()));
    return base.get();
}

TSettingsStore TSettingsStore::ForProgram()
{
    // ".ini" is added to the full file name: "Demo.exe" uses "Demo.exe.ini".
    GCharPtr path(g_build_filename(g_get_user_config_dir(), "Corvandel",
                                   (ExecutableFileName() + ".ini").c_str(), nullptr));
    return TSettingsStore(path.get());
}

std::optional<std::string> TSettingsStore::Read(const std::string& name) const
{
    KeyFilePtr file = Load(m_fileName);
    auto key = FindKey(file.get(), m_group.c_str(), name);
    if (!key)
        return std::nullopt;
    // Undoes the escapes that g_key_file_set_string made for line breaks and the like. A value
    // GLib cannot decode counts as not set.
    GCharPtr value(g_key_file_get_string(file.get(), m_group.c_str(), key->c_str(), nullptr));
    if (!value)
        return std::nullopt;
    return std::string(value.get());
}

std::string TSettingsStore::ReadOr(const std::string& name, const std::string& fallback) const
{
    // A stored empty value is returned as it is; the fallback is for a name that is not set.
    return Read(name).value_or(fallback);
}

void TSettingsStore::Write(const std::string& name, const std::string& value)
{
    KeyFilePtr file = Load(m_fileName);
    // An existing key keeps its first spelling; a new name is escaped.
    std::string key = FindKey(file.get(), m_group.c_str(), name).value_or(EscapeSettingName(name));
    // A key file holds UTF-8, so invalid bytes in the value are replaced before it is stored.
    GCharPtr valid(g_utf8_make_valid(value.c_str(), static_cast<gssize>(value.size())));
    g_key_file_set_string(file.get(), m_group.c_str(), key.c_str(), valid.get());
    Save(file.get(), m_fileName);
}

void TSettingsStore::Remove(const std::string& name)
{
    KeyFilePtr file = Load(m_fileName);
    auto key = FindKey(file.get(), m_group.c_str(), name);
    // Without a match nothing is saved, so removing an unknown name makes no file or folder.
    if (!key)
        return;
    g_key_file_remove_key(file.get(), m_group.c_str(), key->c_str(), nullptr);
    Save(file.get(), m_fileName);
}

std::vector<std::string> TSettingsStore::Names() const
{
    KeyFilePtr file = Load(m_fileName);
    StrvPtr keys(g_key_file_get_keys(file.get(), m_group.c_str(), nullptr, nullptr));
    std::vector<std::string> names;
    // A missing group gives a null list, and the result is then empty.
    for (gchar** k = keys ? keys.get() : nullptr; k && *k; ++k)
        names.push_back(UnescapeSettingName(*k));
    return names;
}

}
