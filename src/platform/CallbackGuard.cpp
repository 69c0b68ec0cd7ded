#include "platform/CallbackGuard.h"

#include <glib.h>

#include <exception>

namespace fab {

void LogDroppedError(const char* where) noexcept
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    // Rethrowing is the only way to read the exception; what() itself never throws.
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        g_debug("%s: %s", where, e.what());
    } catch (...) {
        g_debug("%s: unknown error", where);
    }
}

}
