/*
 * Defines the two shared folder texts, both empty until other code sets them.
 */
#include "platform/ProcessFolders.h"

namespace fab {

std::string BaseDir;
std::string TempFolder;

}
