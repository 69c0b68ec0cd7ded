#pragma once
// The background form of screen-saver mode: a borderless window that covers the whole
// screen in one colour behind every other window and takes no input.
#include "platform/GObjectPtr.h"

#include <gtk/gtk.h>

#include <cstdint>

namespace fab {

class TBGForm {
public:
    // Made hidden; nothing shows it but ShowBehind.
    TBGForm();
    ~TBGForm();
    TBGForm(const TBGForm&) = delete;
    TBGForm& operator=(const TBGForm&) = delete;

    bool IsVisible() const;
    // Sets the colour (a colour value of the description: $00BBGGRR), covers the screen,
    // shows the form and sends it behind every other window.
    void ShowBehind(int32_t color);

    GtkWidget* Widget() const { return m_window.get(); }
    // The colour last set, as red, green and blue from 0 to 1.
    const GdkRGBA& Color() const { return m_color; }

private:
    static gboolean on_window_draw(GtkWidget* widget, cairo_t* cr, gpointer self);
    void Draw(cairo_t* cr) const;
    void CoverScreen();

    GObjectPtr<GtkWidget> m_window;
    GdkRGBA m_color{0, 0, 0, 1};
    gulong m_drawHandler = 0;
};

// The red, green and blue of a description colour ($00BBGGRR; the top byte is not looked at).
GdkRGBA RgbaFromColor(int32_t color);

}
