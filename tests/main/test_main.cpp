// The common main of every test program: GLib criticals are fatal, as in WebKitGTK's own tests.
#include <gdk/gdk.h>
#include <glib.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    gdk_set_allowed_backends("x11");
    g_setenv("WYV_NO_ERROR_DIALOG", "1", TRUE);
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
    return RUN_ALL_TESTS();
}
