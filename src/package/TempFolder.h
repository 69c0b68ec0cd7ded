#pragma once
// The temporary folder an embedded project is unpacked into, and its deletion at exit.
#include <string>

namespace fab {

// Makes "WXTemp<n>" in the folder for the smallest n whose name does not exist at all (a file
// or link of that name is skipped too), atomically and with mode 0700; returns its path
// without a final "/". Throws std::runtime_error when no folder can be made.
std::string CreateTempFolderIn(const std::string& parent);

// CreateTempFolderIn(GetTempDir()), recorded in TempFolder once the folder exists.
void CreateTempFolder();

// Deletes the folder with everything in it, clearing write protection on the way. Symbolic
// links are removed as links, never followed, so nothing outside the folder is touched.
// Nothing happens when the path is not a folder (a link to a folder included). Throws
// std::runtime_error "Aborted deleting Directory: <folder>file: <entry>" on failure.
void DeleteFolder(const std::string& folder);

// The clean-up at exit: deletes TempFolder when it names a folder, then clears TempFolder and
// BaseDir. A failed deletion is reported on standard error; nothing is thrown.
void FinalizeProjectFolders() noexcept;

}
