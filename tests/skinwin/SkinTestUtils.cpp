#include "SkinTestUtils.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <jpeglib.h>

#include "support/GtkTestUtils.h"
#include "support/XShape.h"
#include "platform/GObjectPtr.h"

namespace fab::test {

// The first row sets the width, so no row may be shorter than it. A character missing from the
// legend leaves its pixel as the bitmap was created, and if a character is listed twice the later
// colour wins.
TBitmap32 BitmapFromRows(const std::vector<std::string>& rows, const std::vector<std::pair<char, TColor32>>& legend)
{
    const auto height = static_cast<int32_t>(rows.size());
    const auto width = height ? static_cast<int32_t>(rows[0].size()) : 0;
    TBitmap32 bitmap(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (const auto& [c, color] : legend)
                if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == c)
                    bitmap.SetPixel(x, y, color);
    return bitmap;
}

// Drops alpha, and needs a bitmap of at least 1 x 1, since GdkPixbuf refuses empty sizes.
static GObjectPtr<GdkPixbuf> ToPixbuf(const TBitmap32& bitmap)
{
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, bitmap.Width(), bitmap.Height()));
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    guchar* data = gdk_pixbuf_get_pixels(pixbuf.get());
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const TColor32 c = bitmap.Pixel(x, y);
            // Rows may be padded, so they are stepped by stride and not by width * 3: a row 3
            // pixels wide holds 9 bytes but usually takes 12.
            guchar* p = data + y * stride + x * 3;
            p[0] = (c >> 16) & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = c & 0xFF;
        }
    return pixbuf;
}

static void SavePixbuf(const TBitmap32& bitmap, const std::filesystem::path& file, const char* type)
{
    GError* error = nullptr;
    if (!gdk_pixbuf_save(ToPixbuf(bitmap).get(), file.c_str(), type, &error, nullptr)) {
        // The text is copied before g_clear_error frees it.
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("Cannot save " + file.string() + ": " + message);
    }
}

void SaveBmp(const TBitmap32& bitmap, const std::filesystem::path& file)
{
    SavePixbuf(bitmap, file, "bmp");
}

void SavePng(const TBitmap32& bitmap, const std::filesystem::path& file)
{
    SavePixbuf(bitmap, file, "png");
}

void SaveJpeg(const TBitmap32& bitmap, const std::filesystem::path& file)
{
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        throw std::runtime_error("Cannot write " + file.string());
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(bitmap.Width());
    info.image_height = static_cast<JDIMENSION>(bitmap.Height());
    info.input_components = 4;
    // A TColor32 0xAARRGGBB lies in little-endian memory as B, G, R, A, so rows go to the library
    // unconverted and the fourth byte is ignored.
    info.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on the input colour space, so that is set first; they also reset the
    // quality, so that is set after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = reinterpret_cast<JSAMPROW>(const_cast<TColor32*>(bitmap.Row(static_cast<int32_t>(info.next_scanline))));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing writes the buffered rest to the file, so it must come before fclose.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}

std::string TinyGif()
{
    // Header, logical screen 2 x 1 with a 2-entry global table (red, blue), one image of
    // 2 x 1 pixels coded with 2-bit LZW: clear, 0, 1, end.
    const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,
        0xFF, 0, 0, 0, 0, 0xFF,
        ',', 0, 0, 0, 0, 2, 0, 1, 0, 0,
        2, 2, 0x44, 0x0A, 0,
        ';',
    };
    // The data contains zero bytes, so the length is passed; a plain C string conversion would
    // stop at the first of them.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// If the grab fails, the result still has the requested size but none of the screen's pixels.
TBitmap32 GrabScreen(int32_t x, int32_t y, int32_t width, int32_t height)
{
    GdkWindow* root = gdk_get_default_root_window();
    GObjectPtr<GdkPixbuf> shot(gdk_pixbuf_get_from_window(root, x, y, width, height));
    TBitmap32 out(width, height);
    if (!shot)
        return out;
    const int stride = gdk_pixbuf_get_rowstride(shot.get());
    const int channels = gdk_pixbuf_get_n_channels(shot.get());
    const guchar* data = gdk_pixbuf_read_pixels(shot.get());
    for (int32_t row = 0; row < height; ++row)
        for (int32_t col = 0; col < width; ++col) {
            const guchar* p = data + row * stride + col * channels;
            out.SetPixel(col, row, 0xFF000000u | (TColor32(p[0]) << 16) | (TColor32(p[1]) << 8) | p[2]);
        }
    return out;
}

std::vector<TRect> ServerShape(GtkWidget* toplevel, bool input)
{
    std::vector<TRect> out;
    // X gives position and size, TRect holds edges: 10, 36 with size 100 x 8 becomes { 10, 36,
    // 110, 44 }.
    for (const test::TShapeRect& r : test::WidgetShape(toplevel, input))
        out.push_back({ r.X, r.Y, r.X + r.Width, r.Y + r.Height });
    return out;
}

// The union removes differences in how an area is cut up: { 0, 0, 60, 80 } and { 60, 0, 120, 80 }
// together equal one rectangle of 120 x 80.
bool SameArea(const std::vector<TRect>& rects, const cairo_region_t* region)
{
    CairoRegionPtr server(cairo_region_create());
    for (const TRect& r : rects) {
        const cairo_rectangle_int_t c = { r.Left, r.Top, r.Width(), r.Height() };
        cairo_region_union_rectangle(server.get(), &c);
    }
    return cairo_region_equal(server.get(), region);
}

void WaitMapped(GtkWidget* toplevel)
{
    SpinUntil([toplevel] { return gtk_widget_get_mapped(toplevel); });
    WaitDrawn(toplevel);
}

static Display* XDisplay()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

void PointerMove(int32_t xRoot, int32_t yRoot)
{
    XTestFakeMotionEvent(XDisplay(), -1, xRoot, yRoot, CurrentTime);
    XSync(XDisplay(), False);
    HandlePendingEvents();
}

void PointerButton(unsigned button, bool press)
{
    XTestFakeButtonEvent(XDisplay(), button, press ? True : False, CurrentTime);
    XSync(XDisplay(), False);
    HandlePendingEvents();
}

std::string WaveFile(int milliseconds)
{
    // Multiplying first keeps lengths below a second exact: 300 ms gives 2400 samples and 4800
    // data bytes. The 32-bit product holds up to 536870 ms.
    const uint32_t rate = 8000, samples = rate * static_cast<uint32_t>(milliseconds) / 1000;
    const uint32_t dataSize = samples * 2;
    std::string out;
    auto u32 = [&out](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&out](uint16_t v) { out.push_back(char(v & 0xFF)); out.push_back(char(v >> 8)); };
    out += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    u32(36 + dataSize);
    out += "WAVEfmt ";
    u32(16);
    u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out += "data";
    u32(dataSize);
    // Eight samples low, then eight high, make a period of 16 samples, a 500 Hz square wave at
    // this rate.
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>((i / 8) % 2 ? 3000 : -3000));
    return out;
}

}
