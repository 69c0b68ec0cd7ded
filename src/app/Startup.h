#pragma once
// The first steps of the program: choosing the base folder, and unpacking the project the
// executable carries into a fresh temporary folder when it carries one.
#include <exception>
#include <string>

namespace fab {

// When imageFile (the program's image) carries the project resource: makes a fresh
// "WXTemp<n>" folder in the system's temporary folder, saves the resource there as
// "Data.Wyv", unpacks it, and sets BaseDir to that folder with a final "/". Otherwise BaseDir
// is the folder of executable with its final "/". Failures throw; the temporary folder is
// then left for the clean-up. A SIGTERM or SIGINT (see EndSignals.h) stops the unpacking.
void ChooseBaseDir(const std::string& executable, const std::string& imageFile);

// The same for the running program.
void ChooseBaseDir();

// Deletes the temporary folder when it goes out of scope, also after a failed start-up, and
// at exit() should the program end without leaving main.
class StartupCleanup {
public:
    StartupCleanup() = default;
    ~StartupCleanup();
    StartupCleanup(const StartupCleanup&) = delete;
    StartupCleanup& operator=(const StartupCleanup&) = delete;
};

// The message of a failure before the main window, on standard error.
void ReportStartupFailure(const std::exception& error);

}
