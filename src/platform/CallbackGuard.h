#pragma once
// Every GTK, GLib, WebKit and GStreamer callback body runs inside this guard: an exception
// never unwinds through C frames, and a failed handler simply did nothing. What it dropped is
// logged at debug level under the domain "fabrikor", so G_MESSAGES_DEBUG=fabrikor shows it.
#include <utility>

namespace fab {

// Logs the exception being handled, under where (the handler that gave up); outside a
// catch block it does nothing. It never throws.
void LogDroppedError(const char* where) noexcept;

// Runs the body and returns its result, or the fallback when it throws.
template<typename R, typename F>
R Guarded(const char* where, R fallback, F&& body) noexcept
{
    try {
        return std::forward<F>(body)();
    } catch (...) {
        LogDroppedError(where);
        return fallback;
    }
}

template<typename F>
void Guarded(const char* where, F&& body) noexcept
{
    try {
        std::forward<F>(body)();
    } catch (...) {
        LogDroppedError(where);
    }
}

}
