#include "platform/ErrorBox.h"

#include "platform/DialogPtr.h"

#include <gtk/gtk.h>

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace fab {

namespace {

bool DialogWanted()
{
    const char* off = g_getenv("WYV_NO_ERROR_DIALOG");
    if (off && std::string(off) == "1")
        return false;
    // There is no default display until GDK has opened one, so a failure before that gives the
    // standard error line alone.
    return gdk_display_get_default() != nullptr;
}

}

std::string ErrorBoxText(const std::string& className, const std::string& message)
{
    if (className.empty())
        return message;
    return className + ": " + message;
}

std::string ExceptionClassName(const std::exception& error)
{
    // std::exception is polymorphic, so typeid yields the class actually thrown, not the base. The
    // demangler allocates with malloc, hence std::free; if it fails, the mangled name is returned.
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

void ShowErrorBox(const std::string& className, const std::string& message)
{
    const std::string text = ErrorBoxText(className, message);
    std::fprintf(stderr, "%s: %s\n", g_get_prgname() ? g_get_prgname() : "fabrikor", text.c_str());
    std::fflush(stderr);
    if (!DialogWanted())
        return;
    const DialogPtr dialog(
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str()));
    gtk_window_set_title(GTK_WINDOW(dialog.get()), g_get_application_name() ? g_get_application_name() : "Error");
    gtk_dialog_run(GTK_DIALOG(dialog.get()));
}

void ShowErrorBox(const std::exception& error)
{
    ShowErrorBox(ExceptionClassName(error), error.what());
}

}
