#pragma once
// The holder of a dialog the program runs itself: destroying it closes its window, also when
// the code between making and running it throws.
#include <gtk/gtk.h>

#include <memory>

namespace fab {

struct DialogCloser {
    void operator()(GtkWidget* dialog) const { gtk_widget_destroy(dialog); }
};
using DialogPtr = std::unique_ptr<GtkWidget, DialogCloser>;

}
