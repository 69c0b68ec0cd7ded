#pragma once
// The desktop services the commands reach: starting programs, opening documents and
// addresses, the default clients. Behind one small interface, so that the commands are
// tested with a recording double and nothing is launched.
#include <string>
#include <vector>

namespace fab {

enum class TClientKind { Mail, News, Calendar, Contacts, InternetCall };

class TDesktop {
public:
    virtual ~TDesktop() = default;

    // Starts a program with an argument vector (never through a shell), in the working
    // folder when one is given. Throws when it cannot start.
    virtual void LaunchProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& workingDir) = 0;
    // Opens a file or an address with the user's default application. Throws on failure.
    virtual void OpenDocument(const std::string& fileOrAddress) = 0;
    // Starts the default client of that kind; false when there is none.
    virtual bool OpenDefaultClient(TClientKind kind) = 0;

    // What the shell's "open" does with a file and an argument text: a program starts with
    // the arguments (split as a command line is, without any shell, paths read as paths
    // here), a document or an
    // address opens. A name without a folder is looked for in the working folder, then on
    // the search path. Throws when there is nothing to open.
    void ShellOpen(const std::string& file, const std::string& arguments, const std::string& workingDir);
};

// The real desktop: GLib's process spawning and GIO's default applications.
class TShellDesktop : public TDesktop {
public:
    void LaunchProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingDir) override;
    void OpenDocument(const std::string& fileOrAddress) override;
    bool OpenDefaultClient(TClientKind kind) override;
};

// Splits an argument text as the original platform's command line is split: blanks
// separate, double quotes group and are dropped, an open quote runs to the end. There are
// no escapes, so the backslashes of paths stay; nothing is expanded.
std::vector<std::string> SplitArguments(const std::string& arguments);

// An argument that holds "\" and names a file or folder, or a file in an existing folder,
// as a path written with "\" would on the original platform: that path here, found as the
// file resolver finds it, relative ones from the working folder. Any other text unchanged.
std::string ArgumentPath(const std::string& argument, const std::string& workingDir);

}
