#pragma once
// The shape of a window as the X server holds it, read back with the SHAPE extension, so that
// tests see what the user sees rather than what GTK was asked for.
#include <vector>

typedef struct _XDisplay Display;
typedef struct _GtkWidget GtkWidget;

namespace fab::test {

struct TShapeRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

// The bounding (or input) shape rectangles of an X window.
std::vector<TShapeRect> ShapeRectangles(Display* display, unsigned long window, bool input = false);
// The same for the window of a realized widget of this process.
std::vector<TShapeRect> WidgetShape(GtkWidget* widget, bool input = false);
// True when one of the rectangles holds the point.
bool ShapeCovers(const std::vector<TShapeRect>& shape, int x, int y);

}
