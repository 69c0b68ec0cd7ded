#pragma once
// Without a window manager nothing gives a window the keyboard: the X server sends the keys to
// whatever window is under the pointer, and a window's focus lasts only while the pointer stays
// over it. A field whose pop-up takes the pointer would lose its focus as the pop-up opens; such
// a field holds the keyboard for its window instead, for as long as the pointer stays over that
// window or a pop-up of it. With a window manager, which gives the keyboard itself, nothing
// changes.
#include <gtk/gtk.h>

namespace fab {

class TKeyboardHold {
public:
    TKeyboardHold() = default;
    ~TKeyboardHold();
    TKeyboardHold(const TKeyboardHold&) = delete;
    TKeyboardHold& operator=(const TKeyboardHold&) = delete;

    // Gives the keyboard to the widget's window when the keys only follow the pointer now.
    void Take(GtkWidget* widget);
    // Lets the keys follow the pointer again, when this hold still has them.
    void Release();
    bool Held() const { return m_window != nullptr; }

private:
    void PointerLeft(GdkEventCrossing* event);
    void LookWhereThePointerIs();

    static gboolean on_window_event(GtkWidget*, GdkEvent* event, gpointer self);
    static gboolean on_timeout_look(gpointer self);

    GtkWidget* m_window = nullptr;
    gulong m_leaveHandler = 0;
    guint m_lookSource = 0;
};

}
