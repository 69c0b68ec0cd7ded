#pragma once
// Builders and readers shared by the skinned-window tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "skinwin/Bitmap32.h"
#include "skinwin/ZSurface.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo_region cairo_region_t;

namespace fab::test {

// An image from rows of text: each character is one pixel through the legend.
TBitmap32 BitmapFromRows(const std::vector<std::string>& rows, const std::vector<std::pair<char, TColor32>>& legend);
// Saves an image as a 24-bit BMP file (colours only).
void SaveBmp(const TBitmap32& bitmap, const std::filesystem::path& file);
// Saves an image as a baseline JPEG at quality 100.
void SaveJpeg(const TBitmap32& bitmap, const std::filesystem::path& file);
// A 2 x 1 GIF: a red and a blue pixel.
std::string TinyGif();
// Saves an image as PNG (for looking at it).
void SavePng(const TBitmap32& bitmap, const std::filesystem::path& file);

// A surface with no window behind it, recording what it would ask of one.
class BareSurface : public TZSurface {
public:
    BareSurface() { Loaded(); }
    using TZSurface::Resize;
    int invalidations = 0;
    std::string cursor;

protected:
    void NativeInvalidate() override { ++invalidations; }
    void NativeSetBounds(int32_t, int32_t, int32_t, int32_t) override { }
    void NativeSetCursor(const std::string& name) override { cursor = name; }
};

// The screen's pixels at that place, as 0xFFRRGGBB.
TBitmap32 GrabScreen(int32_t x, int32_t y, int32_t width, int32_t height);
// The bounding (or input) shape of a top-level window's X window, as the server holds it.
std::vector<TRect> ServerShape(GtkWidget* toplevel, bool input = false);
// True when the X rectangles cover exactly the region.
bool SameArea(const std::vector<TRect>& rects, const cairo_region_t* region);
// Waits until the window is on screen and drawn.
void WaitMapped(GtkWidget* toplevel);
// Sends real pointer input through XTest and waits for it to arrive.
void PointerMove(int32_t xRoot, int32_t yRoot);
void PointerButton(unsigned button, bool press);

// A PCM wave file of that length: 16-bit mono at 8000 Hz.
std::string WaveFile(int milliseconds);

}
