#pragma once
// Translating GDK pointer events into the surfaces' own mouse input.
#include <gdk/gdk.h>
#include <optional>

#include "skinwin/ZSurface.h"

namespace fab {

std::optional<TMouseButton> MouseButtonOf(guint button);
TShiftState ShiftStateOf(guint state, bool doubleClick = false);
// The point in the coordinates of the widget's window, also for an event that came from
// one of its child windows.
void SurfacePoint(GdkWindow* window, double xRoot, double yRoot, int32_t& x, int32_t& y);

// Forwards GDK pointer events to a surface; each returns whether the event was used.
bool ForwardButtonPress(TZSurface& surface, GdkWindow* window, const GdkEventButton* event);
bool ForwardButtonRelease(TZSurface& surface, GdkWindow* window, const GdkEventButton* event);
bool ForwardMotion(TZSurface& surface, GdkWindow* window, const GdkEventMotion* event);
bool ForwardCrossing(TZSurface& surface, GdkWindow* window, const GdkEventCrossing* event);

// Sets the named cursor on the window; an empty name is the default cursor.
void SetWindowCursor(GdkWindow* window, const std::string& name);

}
