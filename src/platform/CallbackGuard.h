#pragma once
// Every GTK, GLib, WebKit and GStreamer callback body runs inside this guard: an exception
// never unwinds through C frames, and a failed handler simply did nothing.
#include <utility>

namespace fab {

// Runs the body and returns its result, or the fallback when it throws.
template<typename R, typename F>
R Guarded(R fallback, F&& body) noexcept
{
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return fallback;
    }
}

template<typename F>
void Guarded(F&& body) noexcept
{
    try {
        std::forward<F>(body)();
    } catch (...) {
    }
}

}
