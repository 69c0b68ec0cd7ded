#pragma once
// What an unpacking left in a folder, to compare one way of unpacking with another.
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace fab::test {

// Every file and folder below the folder, by its relative name: a file's bytes, "<folder>"
// for a folder, and "<N bytes>" for a file larger than wholeUpTo. Empty when the folder is
// not there.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder,
                                              std::uintmax_t wholeUpTo = UINTMAX_MAX);

// The files an unpacking left, or the text of its error.
struct Outcome {
    std::map<std::string, std::string> Files;
    std::string Error;
    bool operator==(const Outcome&) const = default;
};

// The error, and each file's name, size and first bytes.
std::ostream& operator<<(std::ostream& out, const Outcome& o);

}
