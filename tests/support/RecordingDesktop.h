/*
 * Stands in for TDesktop and appends each request to one of three public lists, which keep the
 * order of the calls and are read by the test afterwards.
 */
#pragma once
// A desktop that launches nothing: it records what would have been started or opened.
#include "platform/Shell.h"

#include <string>
#include <vector>

namespace fab::test {

class RecordingDesktop : public TDesktop {
public:
    struct Launch {
        std::string Program;
        std::vector<std::string> Arguments;
        std::string WorkingDir;
    };

    void LaunchProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingDir) override
    {
        Launches.push_back({program, arguments, workingDir});
    }
    void OpenDocument(const std::string& fileOrAddress) override { Opened.push_back(fileOrAddress); }
    bool OpenDefaultClient(TClientKind kind) override
    {
        // Recorded even when HasClients is false, so a refused request can be seen too.
        Clients.push_back(kind);
        return HasClients;
    }

    std::vector<Launch> Launches;
    std::vector<std::string> Opened;
    std::vector<TClientKind> Clients;
    // The answer of OpenDefaultClient; a test clears it to play a desktop without clients.
    bool HasClients = true;
};

}
