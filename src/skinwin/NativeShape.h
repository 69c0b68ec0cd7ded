#pragma once
// Window regions on X11: the visible shape and the matching input shape of a widget's window.
#include <cairo.h>
#include <cstdint>

typedef struct _GtkWidget GtkWidget;

namespace fab {

// Sets both shapes of the widget's window; a null region removes them (the whole window).
// A window already on screen gets the new shape at once.
void SetWidgetRegion(GtkWidget* widget, const cairo_region_t* region);

}
