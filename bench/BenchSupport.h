#pragma once
// Small pieces every whole-program benchmark uses: the median of its rounds, the counts it
// is told to measure, the main loop spun for a while or until something holds, and a
// process's resident memory.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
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
