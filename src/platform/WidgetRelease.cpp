#include "platform/WidgetRelease.h"

#include <gtk/gtk.h>

namespace fab {

namespace {

int g_endings = 0;

void HideEveryWindow()
{
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        gtk_widget_hide(GTK_WIDGET(w->data));
    g_list_free(windows);
}

}

TProgramEnd::TProgramEnd()
{
    ++g_endings;
    HideEveryWindow();
}

TProgramEnd::~TProgramEnd()
{
    --g_endings;
}

void ReleaseWidget(GtkWidget* widget)
{
    if (g_endings > 0)
        return;
    // Its parent may hold the only reference, which the removal drops.
    g_object_ref(widget);
    // A container destroyed first has already let go of it.
    if (GtkWidget* parent = gtk_widget_get_parent(widget))
        gtk_container_remove(GTK_CONTAINER(parent), widget);
    gtk_widget_destroy(widget);
    g_object_unref(widget);
}

}
