#pragma once
// Children placed at positions in a container that places them (a GtkFixed or a GtkLayout).
//
// GTK keeps a container's children in one list and styles siblings one after the other, so
// that adding, moving and showing a child costs time in proportion to its siblings: a window
// of many thousand controls would take time in proportion to their square. The children are
// therefore held in groups of a bounded size: each group is a windowless GtkFixed at the
// container's origin, so a child's position in its group is its position in the container,
// and the groups stand in the order they were made. The groups draw none of their children:
// the container draws every grouped child in one drawing order of its own, after what it
// draws itself, so that a child comes to the front without leaving its group. Windowless
// groups do not change the windows the children stand in; when the container is mapped,
// the children's windows are stacked in the drawing order, so that clicks follow it.
#include <gtk/gtk.h>

#include <cstddef>
#include <vector>

namespace fab {

// The most children one group holds.
inline constexpr size_t PlacedGroupSize = 256;

// Puts the child into the container at that position, after every child put there before.
void PutPlaced(GtkWidget* container, GtkWidget* child, int x, int y);
// Moves a child to a position in the container it was put into; nothing for a child
// without a parent.
void MovePlaced(GtkWidget* child, int x, int y);
// Takes the child out of the container it was put into; nothing for a child without one.
void RemovePlaced(GtkWidget* child);
// The container the child was put into (its group's container, or its parent when it was
// put there otherwise); null without a parent.
GtkWidget* PlacedContainer(GtkWidget* child);
// Whether the child is drawn after everything else its container holds.
bool IsPlacedLast(GtkWidget* child);
// Draws the child after everything else its container holds, at the same position, so that
// it is drawn over its siblings; a grouped child stays in its group.
void MovePlacedToEnd(GtkWidget* child);
// Draws the grouped children after everything else their containers hold, one after the
// other, as moving each to the end in turn would; nothing changes in a container whose
// children are drawn so already.
void MovePlacedToEnd(const std::vector<GtkWidget*>& children);
// Stacks the windows, among the children of each one's parent, over every other child of it,
// each over the one before it of the same parent, as raising each in turn would, moving only
// those whose place must change.
void StackWindowsOnTop(const std::vector<GdkWindow*>& windows);
// The children put into the container, in the order they are drawn, first drawn first.
std::vector<GtkWidget*> PlacedDrawingOrder(GtkWidget* container);

}
