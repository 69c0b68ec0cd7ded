// The common main of every test program: GLib criticals are fatal, as in WebKitGTK's own
// tests, and so are the warnings of our own code and of the GObject and GTK calls we make.
#include <gdk/gdk.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// The log domains whose warnings tell of a wrong call of ours: our own code (no domain),
// GObject (a wrong property or signal, a reference gone wrong) and GTK.
constexpr const char* CheckedDomains[] = {nullptr, "GLib-GObject", "Gtk"};

// What a bare WebKitGTK window under Xvfb prints by itself, whatever the program does: a
// warning of the domain that holds the text stays a plain warning. Those outside the domains
// above are never fatal; they are named here so that this list says what the tests let pass.
struct Noise {
    const char* Domain;
    const char* Text;
};
constexpr Noise PlatformNoise[] = {
    // GTK started where the locale that LANG names is not installed.
    {"Gtk", "Locale not supported by C library"},
    // The accessibility bridge without an accessibility bus (NO_AT_BRIDGE unset).
    {"dbind", "Couldn't connect to accessibility bus"},
};

bool IsPlatformNoise(const char* domain, const char* message)
{
    for (const Noise& noise : PlatformNoise)
        if (domain && message && std::strcmp(domain, noise.Domain) == 0 && std::strstr(message, noise.Text))
            return true;
    return false;
}

gboolean on_fatal_log(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    // Criticals and errors stay fatal whatever they say.
    return (level & G_LOG_LEVEL_WARNING) == 0 || !IsPlatformNoise(domain, message);
}

}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    gdk_set_allowed_backends("x11");
    g_setenv("WYV_NO_ERROR_DIALOG", "1", TRUE);
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
    for (const char* domain : CheckedDomains)
        g_log_set_fatal_mask(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
    g_test_log_set_fatal_handler(on_fatal_log, nullptr);
    return RUN_ALL_TESTS();
}
