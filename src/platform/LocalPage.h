#pragma once
// Whether an address is one of the project's own pages: a regular file that exists inside
// the base folder, both by its path as written and by the path its links lead to.
#include <string>

namespace fab {

// The path a "file:" address or a plain absolute path names, its escapes decoded and its
// "." and ".." removed without following any link; empty for any other address.
std::string LocalPathOf(const std::string& address);
// True when the address names a regular file that exists now, whose path as written and
// whose canonical path both lie inside the base folder (prefix with its final "/").
bool IsLocalPage(const std::string& address, const std::string& baseDir);

}
