#pragma once
// Where a test finds the source tree (its fixtures and scripts) and the build tree (the
// program): FABRIKOR_SOURCE_DIR and FABRIKOR_BUILD_DIR when set, as ctest sets them, else the
// folders this build was made from and into, so that a test program also runs by hand.
#include <filesystem>

namespace fab::test {

std::filesystem::path SourceFolder();
std::filesystem::path BuildFolder();

}
