#include "platform/ProcessFolders.h"

#include "platform/GObjectPtr.h"

#include <glib.h>

namespace fab {

std::string BaseDir;
std::string TempFolder;

std::string GetTempDir()
{
    // A relative TMPDIR would make the base folder relative: its pages would then not be
    // file addresses, and a folder meant to be fixed would move with the current folder.
    const GCharPtr absolute(g_canonicalize_filename(g_get_tmp_dir(), nullptr));
    std::string dir = absolute.get();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

}
