#pragma once
// Projects are designed on a case-insensitive file system with "\" as separator.
// Every file name that comes from a description or a page goes through here.
#include <string>

namespace fab {

// "\" becomes "/"; nothing else changes.
std::string ToSlashes(const std::string& name);

// True for a name that is absolute here (a drive letter elsewhere).
bool IsAbsoluteName(const std::string& name);

// The existing path the name stands for: the name with slashes when that exists, else the
// path whose components match the name's without regard to case (first match in directory
// order), else the name with slashes unchanged. Relative names resolve against the
// current folder, as the file functions would.
std::string ResolveFile(const std::string& name);

// True when ResolveFile(name) names an existing file (not a folder).
bool FileExistsResolved(const std::string& name);

}
