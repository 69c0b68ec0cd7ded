#pragma once
// Collects what the program logs at debug level under its domain while the object lives,
// whether or not G_MESSAGES_DEBUG would print it.
#include <glib.h>

#include <string>
#include <vector>

namespace fab::test {

class TDebugLog {
public:
    TDebugLog();
    ~TDebugLog();
    TDebugLog(const TDebugLog&) = delete;
    TDebugLog& operator=(const TDebugLog&) = delete;

    const std::vector<std::string>& Messages() const { return m_messages; }

private:
    static void on_log(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self);

    std::vector<std::string> m_messages;
    guint m_handler = 0;
};

}
