#pragma once
// Every GTK, GLib and GStreamer callback body runs inside this guard: an exception never
// unwinds through C frames, and a failed handler simply did nothing.
#include <exception>

namespace fab {

template<typename F>
auto Guarded(F&& body, decltype(body()) fallback) noexcept -> decltype(body())
{
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

template<typename F>
void Guarded(F&& body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

}
