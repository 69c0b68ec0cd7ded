#include "platform/SettingsStore.h"

#include "platform/GObjectPtr.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include <sys/stat.h>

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

// What tells one version of the file from another: a save renames a new file into place.
struct TFileIdentity {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};

    bool operator==(const TFileIdentity& o) const
    {
        return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size
            && Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec
            && Changed.tv_sec == o.Changed.tv_sec && Changed.tv_nsec == o.Changed.tv_nsec;
    }
};

TFileIdentity IdentityOf(const std::string& fileName)
{
    struct stat info{};
    if (stat(fileName.c_str(), &info) != 0)
        return {};
    return TFileIdentity{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// A file changed this recently may have changed again within the resolution of its time
// stamps, and a name of a replaced file may be taken again: then only its bytes tell.
constexpr gint64 RecentMicroseconds = 2 * G_USEC_PER_SEC;

bool ChangedRecently(const TFileIdentity& identity)
{
    const gint64 modified = gint64{identity.Modified.tv_sec} * G_USEC_PER_SEC + identity.Modified.tv_nsec / 1000;
    return identity.Exists && g_get_real_time() - modified < RecentMicroseconds;
}

// The file's bytes as they are now; empty for a missing or unreadable file.
std::string ReadBytes(const std::string& fileName)
{
    gchar* data = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(fileName.c_str(), &data, &length, nullptr))
        return {};
    GCharPtr held(data);
    return std::string(data, length);
}

// The store those bytes hold; bytes that are no key file are an empty store.
KeyFilePtr Parse(const std::string& bytes)
{
    KeyFilePtr file(g_key_file_new());
    g_key_file_load_from_data(file.get(), bytes.data(), bytes.size(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
    return file;
}

// The stored keys of a group by their folded names; of keys that match each other the first
// one wins.
using TKeyIndex = std::unordered_map<std::string, std::string>;

TKeyIndex IndexKeys(GKeyFile* file, const char* group)
{
    TKeyIndex index;
    StrvPtr keys(g_key_file_get_keys(file, group, nullptr, nullptr));
    for (gchar** k = keys ? keys.get() : nullptr; k && *k; ++k)
        index.emplace(Folded(UnescapeSettingName(*k)), *k);
    return index;
}

// Saves the store and returns the bytes written.
std::string SaveFile(GKeyFile* file, const std::string& fileName)
{
    GCharPtr folder(g_path_get_dirname(fileName.c_str()));
    if (g_mkdir_with_parents(folder.get(), 0700) != 0)
        throw std::runtime_error("Cannot make the settings folder " + std::string(folder.get()) + ": " + std::strerror(errno));
    gsize length = 0;
    GCharPtr data(g_key_file_to_data(file, &length, nullptr));
    GError* error = nullptr;
    // g_file_set_contents writes a temporary file beside the target and renames it.
    if (!g_file_set_contents_full(fileName.c_str(), data.get(), static_cast<gssize>(length),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("Cannot save the settings file " + fileName + ": " + message);
    }
    return std::string(data.get(), length);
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

struct TSettingsStore::TCache {
    KeyFilePtr File;
    TFileIdentity Identity;
    // The bytes the file held when it was read or written.
    std::string Bytes;
    bool Loaded = false;
    // The key index of each group asked for since the file was read.
    std::map<std::string, TKeyIndex> Keys;

    const TKeyIndex& KeysOf(const std::string& group)
    {
        auto found = Keys.find(group);
        if (found == Keys.end())
            found = Keys.emplace(group, IndexKeys(File.get(), group.c_str())).first;
        return found->second;
    }
    std::optional<std::string> FindKey(const std::string& group, const std::string& name)
    {
        const TKeyIndex& index = KeysOf(group);
        const auto found = index.find(Folded(name));
        if (found == index.end())
            return std::nullopt;
        return found->second;
    }
};

TSettingsStore::TSettingsStore(std::string fileName, std::string group)
    : m_fileName(std::move(fileName))
    , m_group(std::move(group))
    , m_cache(std::make_shared<TCache>())
{
}

TSettingsStore::TCache& TSettingsStore::Current() const
{
    TCache& cache = *m_cache;
    const TFileIdentity identity = IdentityOf(m_fileName);
    if (cache.Loaded && identity == cache.Identity && !ChangedRecently(identity))
        return cache;
    std::string bytes = ReadBytes(m_fileName);
    if (!cache.Loaded || bytes != cache.Bytes) {
        cache.File = Parse(bytes);
        cache.Bytes = std::move(bytes);
        cache.Keys.clear();
        cache.Loaded = true;
    }
    cache.Identity = identity;
    return cache;
}

void TSettingsStore::Set(TCache& cache, const std::string& name, const std::string& value)
{
    std::optional<std::string> key = cache.FindKey(m_group, name);
    if (!key) {
        key = EscapeSettingName(name);
        cache.Keys[m_group].emplace(Folded(name), *key);
    }
    GCharPtr valid(g_utf8_make_valid(value.c_str(), static_cast<gssize>(value.size())));
    g_key_file_set_string(cache.File.get(), m_group.c_str(), key->c_str(), valid.get());
}

void TSettingsStore::Save(TCache& cache)
{
    try {
        cache.Bytes = SaveFile(cache.File.get(), m_fileName);
    } catch (...) {
        // What is held no longer matches the file: it is read again next time.
        cache.Loaded = false;
        throw;
    }
    cache.Identity = IdentityOf(m_fileName);
}

TSettingsStore TSettingsStore::Browser() const
{
    // The same file read once: its groups are kept apart in the cache.
    TSettingsStore store(m_fileName, BrowserGroup);
    store.m_cache = m_cache;
    return store;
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
    TCache& cache = Current();
    auto key = cache.FindKey(m_group, name);
    if (!key)
        return std::nullopt;
    GCharPtr value(g_key_file_get_string(cache.File.get(), m_group.c_str(), key->c_str(), nullptr));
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
    TCache& cache = Current();
    Set(cache, name, value);
    Save(cache);
}

void TSettingsStore::WriteAll(const std::vector<std::pair<std::string, std::string>>& values)
{
    TCache& cache = Current();
    for (const auto& [name, value] : values)
        Set(cache, name, value);
    Save(cache);
}

void TSettingsStore::Remove(const std::string& name)
{
    TCache& cache = Current();
    auto key = cache.FindKey(m_group, name);
    if (!key)
        return;
    g_key_file_remove_key(cache.File.get(), m_group.c_str(), key->c_str(), nullptr);
    // Another key of a name that matches may now be the first.
    cache.Keys.erase(m_group);
    Save(cache);
}

std::vector<std::string> TSettingsStore::Names() const
{
    TCache& cache = Current();
    StrvPtr keys(g_key_file_get_keys(cache.File.get(), m_group.c_str(), nullptr, nullptr));
    std::vector<std::string> names;
    for (gchar** k = keys ? keys.get() : nullptr; k && *k; ++k)
        names.push_back(UnescapeSettingName(*k));
    return names;
}

}
