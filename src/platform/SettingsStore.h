#pragma once
// The program's per-user settings: one key file per program, named after the executable,
// holding text values by name. Names are compared without regard to case, as the values of
// a registry key are. The store keeps the file as it last read it and reads it again only
// when it has changed on disk; every write replaces the file atomically, so two running
// copies of the program never lose each other's values.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fab {

class TSettingsStore {
public:
    // The group of the program's own values, such as the remembered texts of edits.
    static constexpr const char* ValuesGroup = "Values";
    // The group of the browser's own settings: start and search page, typed addresses. It is
    // apart from the program's values, so that an edit's name never reaches them.
    static constexpr const char* BrowserGroup = "Browser";

    // A store kept in one group of the given file.
    explicit TSettingsStore(std::string fileName, std::string group = ValuesGroup);

    // The store of this program: g_get_user_config_dir()/Corvandel/<executable file name>.ini.
    static TSettingsStore ForProgram();
    // The file name of the running executable, with its extension.
    static std::string ExecutableFileName();

    const std::string& FileName() const { return m_fileName; }
    // The browser's settings, kept in the same file.
    TSettingsStore Browser() const;

    // The value of that name, or nothing when it is not set (or the file cannot be read).
    std::optional<std::string> Read(const std::string& name) const;
    // The value, or the fallback when it is not set.
    std::string ReadOr(const std::string& name, const std::string& fallback) const;
    // Sets a value; a name that matches an existing one without regard to case replaces it.
    // Throws when the file cannot be written.
    void Write(const std::string& name, const std::string& value);
    // Sets every value, in order, and saves the file once.
    void WriteAll(const std::vector<std::pair<std::string, std::string>>& values);
    // Removes the value of that name, if any.
    void Remove(const std::string& name);
    // The names of every value, as first written.
    std::vector<std::string> Names() const;

    struct TCache;

private:
    // The file as last read or written, shared by the copies of this store.
    TCache& Current() const;
    void Set(TCache& cache, const std::string& name, const std::string& value);
    void Save(TCache& cache);

    std::string m_fileName;
    std::string m_group;
    std::shared_ptr<TCache> m_cache;
};

// The escaped form in which a value name is kept as a key-file key, and back.
std::string EscapeSettingName(const std::string& name);
std::string UnescapeSettingName(const std::string& key);

}
