/*
 * Opens programs, files and addresses through GLib and the desktop's default applications.
 * TDesktop::ShellOpen makes the choice: an address goes straight to OpenDocument, and other text
 * is first located on disk. An executable file then goes to LaunchProgram with its arguments split
 * and their paths converted, anything else to OpenDocument. These three throw std::runtime_error
 * on failure, while OpenDefaultClient answers with its result.
 */
#include "platform/Shell.h"

#include "platform/FileResolver.h"
#include "platform/GObjectPtr.h"

#include <gio/gio.h>

#include <stdexcept>
#include <unistd.h>

namespace fab {

namespace {

// Copies the message before freeing the error and leaves the caller's pointer null.
std::string TakeError(GError*& error)
{
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

// No "//" is needed: "mailto:someone" is an address, while "readme.txt" has no scheme and is not.
bool LooksLikeAddress(const std::string& text)
{
    GCharPtr scheme(g_uri_parse_scheme(text.c_str()));
    // A one-letter scheme is a drive letter of a path written for the original platform.
    return scheme && std::string(scheme.get()).size() > 1;
}

std::string Joined(const std::string& folder, const std::string& name)
{
    GCharPtr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
    return path.get();
}

// The file a name stands for, or an empty text.
std::string Locate(const std::string& file, const std::string& workingDir)
{
    std::string name = ToSlashes(file);
    // A name with a slash is a path and is not searched for among the programs in PATH.
    if (name.find('/') != std::string::npos) {
        std::string path = IsAbsoluteName(name) || workingDir.empty() ? name : Joined(workingDir, name);
        path = ResolveFile(path);
        return g_file_test(path.c_str(), G_FILE_TEST_EXISTS) ? path : std::string();
    }
    // A bare name is tried in the working folder first, then in PATH, and last against the current
    // folder.
    if (!workingDir.empty()) {
        std::string path = ResolveFile(Joined(workingDir, name));
        if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
            return path;
    }
    GCharPtr found(g_find_program_in_path(name.c_str()));
    if (found)
        return found.get();
    std::string path = ResolveFile(name);
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS) ? path : std::string();
}

// The caller owns the returned reference; null means that no application is registered for the
// kind.
GAppInfo* DefaultClient(TClientKind kind)
{
    switch (kind) {
    case TClientKind::Mail:
        return g_app_info_get_default_for_uri_scheme("mailto");
    case TClientKind::News:
        return g_app_info_get_default_for_uri_scheme("news");
    case TClientKind::InternetCall: {
        // "tel" is asked for only when nothing handles "sip".
        GAppInfo* sip = g_app_info_get_default_for_uri_scheme("sip");
        return sip ? sip : g_app_info_get_default_for_uri_scheme("tel");
    }
    case TClientKind::Calendar:
        return g_app_info_get_default_for_type("text/calendar", FALSE);
    case TClientKind::Contacts: {
        GAppInfo* vcard = g_app_info_get_default_for_type("text/vcard", FALSE);
        return vcard ? vcard : g_app_info_get_default_for_type("text/x-vcard", FALSE);
    }
    }
    return nullptr;
}

}

// Splits at blanks outside double quotes and drops the quotes: a "b c" d gives three arguments,
// the second being b c. A backslash is an ordinary character, so paths reach ArgumentPath whole.
// An unclosed quote runs to the end of the text.
std::vector<std::string> SplitArguments(const std::string& arguments)
{
    std::vector<std::string> result;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (const char c : arguments) {
        if (c == '"') {
            quoted = !quoted;
            // Marks an argument as begun even if no character follows, so "" yields an empty
            // argument.
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inArgument)
                result.push_back(std::move(current));
            // The text may have been moved from, which leaves its content unspecified until it is
            // cleared.
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        result.push_back(std::move(current));
    return result;
}

std::string ArgumentPath(const std::string& argument, const std::string& workingDir)
{
    // Only a backslash marks an argument as a path to convert; options such as "-v" or "/s" pass
    // unchanged.
    if (argument.find('\\') == std::string::npos)
        return argument;
    const std::string name = ToSlashes(argument);
    const std::string path = ResolveFile(IsAbsoluteName(name) || workingDir.empty() ? name : Joined(workingDir, name));
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
        return path;
    // A file the program is to write need not exist yet; its folder does, and is more than
    // the root, which any text after one "\\" would name.
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    const std::string parent = folder.get();
    // With working folder "/home/u", "out\new.txt" becomes "/home/u/out/new.txt" if the folder
    // "/home/u/out" exists; otherwise the argument stays as written.
    return parent != "." && parent != "/" && g_file_test(parent.c_str(), G_FILE_TEST_IS_DIR) ? path : argument;
}

void TDesktop::ShellOpen(const std::string& file, const std::string& arguments, const std::string& workingDir)
{
    if (file.find_first_not_of(" \t\r\n") == std::string::npos)
        throw std::runtime_error("There is no file to open");
    // Tested before Locate, which would take the slashes of an address for a path.
    if (LooksLikeAddress(file)) {
        OpenDocument(file);
        return;
    }
    std::string path = Locate(file, workingDir);
    if (path.empty())
        throw std::runtime_error("Cannot find " + file);
    // Folders usually carry the execute permission too, so the test for a regular file keeps them
    // from being started as programs.
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) && access(path.c_str(), X_OK) == 0) {
        std::vector<std::string> argv = SplitArguments(arguments);
        for (auto& argument : argv)
            argument = ArgumentPath(argument, workingDir);
        LaunchProgram(path, argv, workingDir);
        return;
    }
    OpenDocument(path);
}

void TShellDesktop::LaunchProgram(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::string& workingDir)
{
    // The array borrows the texts of program and arguments, which outlive the call. Its first
    // entry is both the file to run and the program's own argument zero, and GLib needs the null
    // at the end. No shell is involved, so blanks in an argument need no quoting.
    std::vector<gchar*> argv;
    argv.push_back(const_cast<gchar*>(program.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    GError* error = nullptr;
    // Returns once the program has started, without waiting for it to end. A null folder lets it
    // inherit the current one.
    if (!g_spawn_async(workingDir.empty() ? nullptr : workingDir.c_str(), argv.data(), nullptr,
                       G_SPAWN_STDIN_FROM_DEV_NULL, nullptr, nullptr, nullptr, &error))
        throw std::runtime_error("Cannot start " + program + ": " + TakeError(error));
}

void TShellDesktop::OpenDocument(const std::string& fileOrAddress)
{
    std::string uri = fileOrAddress;
    if (!LooksLikeAddress(fileOrAddress)) {
        GObjectPtr<GFile> file(g_file_new_for_path(fileOrAddress.c_str()));
        GCharPtr text(g_file_get_uri(file.get()));
        uri = text.get();
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        throw std::runtime_error("Cannot open " + fileOrAddress + ": " + TakeError(error));
}

// The result tells whether a default application is registered, not whether it started: a failed
// launch is dropped and still gives true.
bool TShellDesktop::OpenDefaultClient(TClientKind kind)
{
    GObjectPtr<GAppInfo> app(DefaultClient(kind));
    if (!app)
        return false;
    GError* error = nullptr;
    if (!g_app_info_launch(app.get(), nullptr, nullptr, &error))
        g_clear_error(&error);
    return true;
}

}
