#pragma once
// A fresh folder under TMPDIR for one test, removed with everything in it afterwards.
#include <filesystem>
#include <string>

namespace fab::test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Writes a file below the folder, making its parent folders, and returns its full path.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path m_path;
};

// Reads a whole file as bytes; an empty text when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);

}
