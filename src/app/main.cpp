// fabrikor: the run-time of a skinned web browser.
#include "app/Startup.h"

#include <cstdio>
#include <exception>

int main(int, char**)
{
    const fab::StartupCleanup cleanup;
    try {
        fab::ChooseBaseDir();
    } catch (const std::exception& error) {
        fab::ReportStartupFailure(error);
        return 1;
    }
    std::fprintf(stderr, "fabrikor: the main window comes with start-up\n");
    return 0;
}
