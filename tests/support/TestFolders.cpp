/*
 * Takes each folder from its environment variable, or else from a compiled-in path.
 */
#include "support/TestFolders.h"

#include <cstdlib>

namespace fab::test {

namespace {

std::filesystem::path FromEnvironment(const char* name, const char* built)
{
    const char* value = std::getenv(name);
    // A variable set to an empty text counts as unset.
    return value && *value ? value : built;
}

}

std::filesystem::path SourceFolder()
{
    return FromEnvironment("FABRIKOR_SOURCE_DIR", FABRIKOR_TEST_SOURCE_DIR);
}

std::filesystem::path BuildFolder()
{
    return FromEnvironment("FABRIKOR_BUILD_DIR", FABRIKOR_TEST_BUILD_DIR);
}

}
