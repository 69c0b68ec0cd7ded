#include "skinwin/PlacedChildren.h"

#include "platform/CallbackGuard.h"
#include "platform/GObjectPtr.h"

namespace fab {

namespace {

// Marks a group and holds the number of its children plus one, so that a group is never
// mistaken for a widget without the mark.
GQuark GroupQuark()
{
    static const GQuark quark = g_quark_from_static_string("fab-placed-group");
    return quark;
}

bool IsGroup(GtkWidget* widget)
{
    return widget && g_object_get_qdata(G_OBJECT(widget), GroupQuark()) != nullptr;
}

size_t GroupCount(GtkWidget* group)
{
    return GPOINTER_TO_SIZE(g_object_get_qdata(G_OBJECT(group), GroupQuark())) - 1;
}

void SetGroupCount(GtkWidget* group, size_t count)
{
    g_object_set_qdata(G_OBJECT(group), GroupQuark(), GSIZE_TO_POINTER(count + 1));
}

// A child may leave its group by any removal, the platform's own included.
void on_group_remove(GtkContainer* group, GtkWidget*, gpointer)
{
    Guarded([&] {
        GtkWidget* widget = GTK_WIDGET(group);
        const size_t count = GroupCount(widget);
        SetGroupCount(widget, count > 0 ? count - 1 : 0);
    });
}

GtkWidget* LastChild(GtkWidget* container)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    GList* last = g_list_last(children);
    GtkWidget* child = last ? GTK_WIDGET(last->data) : nullptr;
    g_list_free(children);
    return child;
}

void PutDirect(GtkWidget* container, GtkWidget* child, int x, int y)
{
    if (GTK_IS_FIXED(container))
        gtk_fixed_put(GTK_FIXED(container), child, x, y);
    else if (GTK_IS_LAYOUT(container))
        gtk_layout_put(GTK_LAYOUT(container), child, x, y);
}

// A new group after everything the container holds.
GtkWidget* NewGroup(GtkWidget* container)
{
    GtkWidget* group = gtk_fixed_new();
    SetGroupCount(group, 0);
    g_signal_connect(group, "remove", G_CALLBACK(on_group_remove), nullptr);
    gtk_widget_show(group);
    PutDirect(container, group, 0, 0);
    return group;
}

// The group a new child joins: the container's last child when that is a group with room,
// else a new group, so the new child is drawn last.
GtkWidget* GroupForNewChild(GtkWidget* container)
{
    GtkWidget* last = LastChild(container);
    if (IsGroup(last) && GroupCount(last) < PlacedGroupSize)
        return last;
    return NewGroup(container);
}

}

void PutPlaced(GtkWidget* container, GtkWidget* child, int x, int y)
{
    if (!GTK_IS_FIXED(container) && !GTK_IS_LAYOUT(container))
        return;
    GtkWidget* group = GroupForNewChild(container);
    gtk_fixed_put(GTK_FIXED(group), child, x, y);
    SetGroupCount(group, GroupCount(group) + 1);
}

void MovePlaced(GtkWidget* child, int x, int y)
{
    GtkWidget* parent = gtk_widget_get_parent(child);
    if (GTK_IS_FIXED(parent))
        gtk_fixed_move(GTK_FIXED(parent), child, x, y);
    else if (GTK_IS_LAYOUT(parent))
        gtk_layout_move(GTK_LAYOUT(parent), child, x, y);
}

void RemovePlaced(GtkWidget* child)
{
    if (GtkWidget* parent = gtk_widget_get_parent(child))
        gtk_container_remove(GTK_CONTAINER(parent), child);
}

GtkWidget* PlacedContainer(GtkWidget* child)
{
    GtkWidget* parent = gtk_widget_get_parent(child);
    return IsGroup(parent) ? gtk_widget_get_parent(parent) : parent;
}

bool IsPlacedLast(GtkWidget* child)
{
    GtkWidget* parent = gtk_widget_get_parent(child);
    if (!parent || LastChild(parent) != child)
        return false;
    return !IsGroup(parent) || !gtk_widget_get_parent(parent) || LastChild(gtk_widget_get_parent(parent)) == parent;
}

void MovePlacedToEnd(GtkWidget* child)
{
    GtkWidget* parent = gtk_widget_get_parent(child);
    if (!GTK_IS_FIXED(parent) && !GTK_IS_LAYOUT(parent))
        return;
    int x = 0;
    int y = 0;
    gtk_container_child_get(GTK_CONTAINER(parent), child, "x", &x, "y", &y, nullptr);
    GtkWidget* container = gtk_widget_get_parent(parent);
    const GObjectPtr<GtkWidget> keep = GObjectPtr<GtkWidget>::ref(child);
    gtk_container_remove(GTK_CONTAINER(parent), child);
    if (!IsGroup(parent) || !container) {
        PutDirect(parent, child, x, y);
        return;
    }
    PutPlaced(container, child, x, y);
    // A group that moving children to the front has emptied goes, so that groups stay few.
    if (gtk_widget_get_parent(child) != parent && GroupCount(parent) == 0)
        gtk_container_remove(GTK_CONTAINER(container), parent);
}

}
