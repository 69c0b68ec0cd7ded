#pragma once
// The process-wide folder texts: the base folder the project runs from, the temporary
// folder an embedded project was unpacked into, and the system's temporary folder.
#include <string>

namespace fab {

// The base folder, always ending in "/" once start-up has chosen it; empty before.
extern std::string BaseDir;
// The temporary folder made for an embedded project, without a final "/"; empty when none was made.
extern std::string TempFolder;

// The system's temporary folder as an absolute path (a relative TMPDIR is taken from the
// current folder), ending in "/".
std::string GetTempDir();

}
