#include "skinwin/ImageDecode.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <jpeglib.h>

#include "platform/CallbackGuard.h"
#include "platform/GObjectPtr.h"

namespace fab {

namespace {

// Skin images are window-sized; anything beyond this is a damaged or hostile file.
constexpr int MaxSide = 16384;
constexpr int64_t MaxPixels = int64_t(64) << 20;

void CheckSize(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide || width * height > MaxPixels)
        throw std::runtime_error("The image size is not supported");
}

std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open " + path);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("Cannot read " + path);
    return bytes;
}

std::string LowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void on_jpeg_error_exit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void on_jpeg_output_message(j_common_ptr)
{
}

// A row of CMYK pixels, as libjpeg gives them (C, M, Y, K bytes), made 0xFFRRGGBB in place
// the way other decoders show them: each colour is what its ink and the black leave of white.
// Adobe's files, nearly all there are, store every ink inverted.
void CmykRowToRgb(TColor32* row, size_t width, bool inverted)
{
    for (size_t x = 0; x < width; ++x) {
        const auto* ink = reinterpret_cast<const unsigned char*>(row + x);
        auto left = [&](int i) { return unsigned(inverted ? ink[i] : 255 - ink[i]); };
        const unsigned k = left(3);
        auto channel = [&](int i) { return TColor32((left(i) * k + 127) / 255); };
        row[x] = 0xFF000000u | (channel(0) << 16) | (channel(1) << 8) | channel(2);
    }
}

// Only plain C objects live in this frame, so the jump out of libjpeg skips no destructor.
bool DecodeJpegRaw(const unsigned char* data, size_t size, TColor32* (*grow)(void*, int, int), void* target)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = on_jpeg_error_exit;
    error.mgr.output_message = on_jpeg_output_message;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // libjpeg turns YCCK into CMYK, but neither into RGB.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    TColor32* pixels = grow(target, static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (!pixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        TColor32* line = pixels + size_t(info.output_scanline) * info.output_width;
        JSAMPROW row = reinterpret_cast<JSAMPROW>(line);
        if (jpeg_read_scanlines(&info, &row, 1) == 1 && cmyk)
            CmykRowToRgb(line, info.output_width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

TColor32* GrowBitmap(void* target, int width, int height)
{
    return Guarded("GrowBitmap", static_cast<TColor32*>(nullptr), [&] {
        CheckSize(width, height);
        auto* bitmap = static_cast<TBitmap32*>(target);
        bitmap->SetSize(width, height);
        return bitmap->Row(0);
    });
}

void DecodeJpeg(const std::string& path, TBitmap32& out)
{
    const std::vector<unsigned char> bytes = ReadAll(path);
    TBitmap32 decoded;
    if (bytes.empty() || !DecodeJpegRaw(bytes.data(), bytes.size(), GrowBitmap, &decoded))
        throw std::runtime_error("Cannot decode the JPEG image " + path);
    // BGRA bytes on a little-endian machine are 0xAARRGGBB pixels; JPEG has no alpha.
    decoded.SetAlpha(255);
    out.Assign(decoded);
}

void FromPixbuf(GdkPixbuf* pixbuf, TBitmap32& out)
{
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    CheckSize(width, height);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (alpha ? 4 : 3))
        throw std::runtime_error("The picture has an unsupported pixel layout");
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
    TBitmap32 decoded(width, height);
    for (int y = 0; y < height; ++y) {
        const guchar* in = data + size_t(y) * size_t(stride);
        TColor32* row = decoded.Row(y);
        for (int x = 0; x < width; ++x, in += channels)
            row[x] = (TColor32(alpha ? in[3] : 255) << 24) | (TColor32(in[0]) << 16) | (TColor32(in[1]) << 8) | in[2];
    }
    out.Assign(decoded);
}

// A metafile is drawn at the size its placeable header declares, at 72 pixels an inch, and its
// loader tells that size only once the pixels are there; so the header is checked first. A
// file without that header is drawn from 16-bit coordinates at 1440 units an inch, a few
// thousand pixels at most.
void CheckMetafileSize(const std::vector<unsigned char>& bytes)
{
    constexpr unsigned char PlaceableKey[] = { 0xD7, 0xCD, 0xC6, 0x9A };
    if (bytes.size() < 22 || !std::equal(std::begin(PlaceableKey), std::end(PlaceableKey), bytes.begin()))
        return;
    auto word = [&](size_t at) { return int(bytes[at]) | (int(bytes[at + 1]) << 8); };
    auto coordinate = [&](size_t at) { return int(int16_t(uint16_t(word(at)))); };
    const int64_t unitsPerInch = word(14);
    if (unitsPerInch == 0)
        throw std::runtime_error("The metafile gives no size");
    auto pixels = [&](int from, int to) { return (std::abs(int64_t(to) - from) * 72 + unitsPerInch - 1) / unitsPerInch; };
    CheckSize(std::max<int64_t>(pixels(coordinate(6), coordinate(10)), 1), std::max<int64_t>(pixels(coordinate(8), coordinate(12)), 1));
}

void on_loader_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer tooLarge)
{
    // A vector loader asks with -1 x -1 for a size of ours; without one it draws at the file's
    // own size, checked beforehand.
    if (width == -1 && height == -1)
        return;
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide || int64_t(width) * height > MaxPixels) {
        *static_cast<bool*>(tooLarge) = true;
        gdk_pixbuf_loader_set_size(loader, 1, 1);
    }
}

void DecodeBytesWithPixbuf(const unsigned char* data, size_t size, const char* type, const std::string& path,
                           TBitmap32& out)
{
    GError* error = nullptr;
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(type, &error));
    if (!loader) {
        g_clear_error(&error);
        throw std::runtime_error(std::string("No reader for ") + type + " pictures");
    }
    // The size is checked before any pixels are allocated for them.
    bool tooLarge = false;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_loader_size_prepared), &tooLarge);
    const bool written = gdk_pixbuf_loader_write(loader.get(), data, size, &error);
    const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
    g_clear_error(&error);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (tooLarge)
        throw std::runtime_error("The picture is too large: " + path);
    if (!written || !closed || !pixbuf)
        throw std::runtime_error("Cannot decode the picture " + path);
    FromPixbuf(pixbuf, out);
}

struct ImageBytes {
    size_t Offset = 0;
    size_t Size = 0;
};

// Icons may keep each image as a whole PNG file (Windows icons since Vista, and most tools
// today), which gdk-pixbuf's icon loader skips. The largest image is shown; when an image
// stored as a bitmap is as large, the icon loader shows its own choice of those.
std::optional<ImageBytes> LargestPngImage(const std::vector<unsigned char>& bytes)
{
    constexpr unsigned char PngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    auto word = [&](size_t at) { return unsigned(bytes[at]) | (unsigned(bytes[at + 1]) << 8); };
    auto dword = [&](size_t at) { return size_t(word(at)) | (size_t(word(at + 2)) << 16); };
    if (bytes.size() < 6 || word(0) != 0 || (word(2) != 1 && word(2) != 2))
        return std::nullopt;
    const size_t count = word(4);
    if (bytes.size() < 6 + 16 * count)
        return std::nullopt;
    std::optional<ImageBytes> png;
    unsigned largestPng = 0, largestBitmap = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        // A side of 0 stands for 256.
        const unsigned area = (bytes[entry] ? bytes[entry] : 256u) * (bytes[entry + 1] ? bytes[entry + 1] : 256u);
        const ImageBytes image{ dword(entry + 12), dword(entry + 8) };
        if (image.Offset > bytes.size() || image.Size > bytes.size() - image.Offset)
            continue;
        const bool isPng = image.Size >= sizeof PngSignature
            && std::equal(std::begin(PngSignature), std::end(PngSignature), bytes.begin() + std::ptrdiff_t(image.Offset));
        if (!isPng)
            largestBitmap = std::max(largestBitmap, area);
        else if (area > largestPng) {
            largestPng = area;
            png = image;
        }
    }
    return largestPng > largestBitmap ? png : std::nullopt;
}

void DecodeWithPixbuf(const std::string& path, const char* type, TBitmap32& out)
{
    const std::vector<unsigned char> bytes = ReadAll(path);
    if (std::string_view(type) == "wmf")
        CheckMetafileSize(bytes);
    if (std::string_view(type) == "ico")
        if (const auto png = LargestPngImage(bytes))
            return DecodeBytesWithPixbuf(bytes.data() + png->Offset, png->Size, "png", path, out);
    DecodeBytesWithPixbuf(bytes.data(), bytes.size(), type, path, out);
}

}

void DecodeImageFile(const std::string& path, TBitmap32& out)
{
    const std::string ext = LowerExtension(path);
    if (ext == "jpg" || ext == "jpeg")
        DecodeJpeg(path, out);
    else if (ext == "bmp" || ext == "ico" || ext == "gif" || ext == "wmf")
        DecodeWithPixbuf(path, ext.c_str(), out);
    else
        throw std::runtime_error("Unknown picture file extension: " + path);
}

void DrawFallbackPicture(TBitmap32& out)
{
    constexpr int Size = 100;
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, Size, Size));
    CairoPtr cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_set_source_rgb(cr.get(), 0.5, 0.5, 0.5);
    cairo_set_line_width(cr.get(), 11);
    cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
    // The hook: most of a circle, then down to the stem.
    cairo_arc(cr.get(), 50, 34, 17, M_PI * 1.05, M_PI * 2.35);
    cairo_curve_to(cr.get(), 57, 52, 50, 54, 50, 64);
    cairo_stroke(cr.get());
    cairo_arc(cr.get(), 50, 82, 6.5, 0, 2 * M_PI);
    cairo_fill(cr.get());
    cairo_surface_flush(surface.get());

    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    TBitmap32 picture(Size, Size);
    for (int y = 0; y < Size; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < Size; ++x)
            picture.SetPixel(x, y, 0xFF000000u | RGBOf(in[x]));
    }
    out.Assign(picture);
}

}
