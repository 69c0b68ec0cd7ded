#pragma once
// How widgets go: one by one while the program runs, all at once with the process at its end.

typedef struct _GtkWidget GtkWidget;

namespace fab {

// While one lives, the program is ending. It hides every window when it begins, and from
// then on ReleaseWidget leaves widgets where they stand: the X server takes the windows with
// the connection. Destroying thousands of widgets one by one costs GTK about a third of a
// second at the end of a program with 4,000 edits, and shows nothing. The owners still run
// their own clean-up in full (downloads, media, web views, settings); they only no longer
// take their widgets apart. Their signal handlers are theirs to disconnect, as ever.
class TProgramEnd {
public:
    TProgramEnd();
    ~TProgramEnd();
    TProgramEnd(const TProgramEnd&) = delete;
    TProgramEnd& operator=(const TProgramEnd&) = delete;
};

// Lets go of a widget whose owner is going: takes it out of its parent and destroys it, or,
// while the program ends, leaves it in its hidden window.
void ReleaseWidget(GtkWidget* widget);

}
