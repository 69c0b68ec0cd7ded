/*
 * Makes a uniquely named folder for a test, writes files into it and deletes it when the object
 * goes.
 */
#include "support/ScratchDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fab::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir()
{
    std::string pattern = (fs::temp_directory_path() / "fabrikor-scratch.XXXXXX").string();
    // mkdtemp replaces the six X in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    m_path = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_path, ec);
}

fs::path ScratchDir::write(const std::string& relative, const std::string& bytes) const
{
    const fs::path file = m_path / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    // Also catches a file that could not be opened.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

std::string ReadFileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}
