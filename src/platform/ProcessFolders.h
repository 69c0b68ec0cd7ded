#pragma once
// The process-wide folder texts: the base folder the project runs from, and the
// temporary folder an embedded project was unpacked into.
#include <string>

namespace fab {

// The base folder, always ending in "/" once start-up has chosen it; empty before.
extern std::string BaseDir;
// The temporary folder made for an embedded project, without a final "/"; empty when none was made.
extern std::string TempFolder;

}
