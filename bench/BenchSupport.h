#pragma once
// Small pieces every whole-program benchmark uses: the median of its rounds, the counts it
// is told to measure, the main loop spun for a while or until something holds, a sample run
// in a process of its own, the program under test, and a process's resident memory.
#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fab::bench {

// The middle value of the rounds (the upper one of the two middle values for an even count).
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// "1000,4000" as numbers.
inline std::vector<int> ParseCounts(const std::string& text)
{
    std::vector<int> counts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        counts.push_back(std::atoi(text.substr(start, comma - start).c_str()));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return counts;
}

inline void SpinFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
}

inline bool SpinUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(200);
    }
    return true;
}

// Runs the main loop while it has something to do; false when the deadline came first.
inline bool Drain(const std::chrono::steady_clock::time_point& deadline)
{
    while (g_main_context_pending(nullptr)) {
        g_main_context_iteration(nullptr, FALSE);
        if (std::chrono::steady_clock::now() > deadline)
            return false;
    }
    return true;
}

// A "draw" handler that sets the bool it is given: the window has been drawn.
inline gboolean MarkDrawn(GtkWidget*, cairo_t*, gpointer drawn)
{
    *static_cast<bool*>(drawn) = true;
    return FALSE;
}

// Runs one sample of a benchmark in a process of its own, with these variables added to its
// environment: what it wrote to standard output when it ended well, else nothing.
inline std::optional<std::string> SampleOutput(std::vector<std::string> args,
                                               const std::map<std::string, std::string>& environment = {})
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    gchar** env = g_get_environ();
    for (const auto& [name, value] : environment)
        env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
    gchar* out = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const bool started = g_spawn_sync(nullptr, argv.data(), env, G_SPAWN_DEFAULT, nullptr, nullptr, &out, nullptr,
                                      &status, &error);
    g_strfreev(env);
    if (!started) {
        std::fprintf(stderr, "cannot start a sample: %s\n", error->message);
        g_error_free(error);
        return std::nullopt;
    }
    std::string text = out ? out : "";
    g_free(out);
    if (!g_spawn_check_wait_status(status, nullptr))
        return std::nullopt;
    return text;
}

// The program under test: FABRIKOR_BUILD_DIR's, else the one beside the benchmark's folder.
inline std::filesystem::path FabrikorProgram(const char* self)
{
    if (const char* dir = std::getenv("FABRIKOR_BUILD_DIR"))
        return std::filesystem::path(dir) / "fabrikor";
    return std::filesystem::canonical(std::filesystem::path(self)).parent_path().parent_path() / "fabrikor";
}

// Writes a file, with the folders it lies in.
inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The fields of /proc/<pid>/stat that follow the command name, from the state (field 3)
// on; none when the process is gone.
inline std::vector<std::string> StatFields(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may hold blanks; the fields follow its end.
    const auto close = text.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos)
        return fields;
    std::istringstream rest(text.substr(close + 1));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

// Resident memory of a process in KiB, from /proc; 0 when it is gone.
inline long RssKiB(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

}
