/*
 * Registers a GLib log handler with the object as its user data, so messages reach that object's
 * list until its destructor unregisters it.
 */
#include "support/DebugLog.h"

namespace fab::test {

TDebugLog::TDebugLog()
    : m_handler(g_log_set_handler("fabrikor", G_LOG_LEVEL_DEBUG, on_log, this))
{
}

TDebugLog::~TDebugLog()
{
    g_log_remove_handler("fabrikor", m_handler);
}

void TDebugLog::on_log(const gchar*, GLogLevelFlags, const gchar* message, gpointer self)
{
    static_cast<TDebugLog*>(self)->m_messages.emplace_back(message ? message : "");
}

}
