#include "skinwin/Bitmap32.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/GObjectPtr.h"

namespace fab {

namespace {

// Larger images are refused: a damaged or hostile file must not make us allocate gigabytes.
constexpr int64_t MaxPixels = int64_t(1) << 28;

TRect Intersect(const TRect& a, const TRect& b)
{
    return { std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom) };
}

}

TBitmap32::TBitmap32(int32_t width, int32_t height, TColor32 fill)
{
    SetSize(width, height);
    Clear(fill);
}

TBitmap32::TBitmap32(const TBitmap32& other)
{
    CopyImage(other);
}

TBitmap32& TBitmap32::operator=(const TBitmap32& other)
{
    if (this != &other)
        CopyImage(other);
    return *this;
}

TBitmap32::TBitmap32(TBitmap32&& other) noexcept
{
    *this = std::move(other);
}

TBitmap32& TBitmap32::operator=(TBitmap32&& other) noexcept
{
    if (this != &other) {
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_bits = std::move(other.m_bits);
        other.m_bits.clear();
        DrawMode = other.DrawMode;
    }
    return *this;
}

void TBitmap32::CopyImage(const TBitmap32& other)
{
    m_width = other.m_width;
    m_height = other.m_height;
    m_bits = other.m_bits;
    DrawMode = other.DrawMode;
}

void TBitmap32::SetSize(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
        return;
    if (int64_t(width) * int64_t(height) > MaxPixels)
        throw std::length_error("The image is too large: " + std::to_string(width) + " x " + std::to_string(height));
    m_width = width;
    m_height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // A much smaller image gives its memory back: many small buttons each start at a default
    // size far larger than their picture, and would otherwise keep that memory for good.
    if (count < m_bits.capacity() / 2)
        std::vector<TColor32>(count, 0).swap(m_bits);
    else
        m_bits.assign(count, 0);
    if (OnResize)
        OnResize();
    Changed();
}

void TBitmap32::Assign(const TBitmap32& other)
{
    if (this == &other)
        return;
    BeginUpdate();
    SetSize(other.m_width, other.m_height);
    m_bits = other.m_bits;
    DrawMode = other.DrawMode;
    EndUpdate();
    Changed();
}

void TBitmap32::Clear(TColor32 color)
{
    std::fill(m_bits.begin(), m_bits.end(), color);
    Changed();
}

void TBitmap32::FillRect(TRect rect, TColor32 color)
{
    rect = Intersect(rect, { 0, 0, m_width, m_height });
    if (rect.IsEmpty())
        return;
    for (int32_t y = rect.Top; y < rect.Bottom; ++y)
        std::fill(Row(y) + rect.Left, Row(y) + rect.Right, color);
    Changed();
}

void TBitmap32::StretchFrom(const TBitmap32& source, TRect src, TRect dst)
{
    if (src.IsEmpty() || dst.IsEmpty())
        return;
    // Source blocks reaching outside the source image are cut to it, so no read strays.
    const TRect clip = Intersect(dst, { 0, 0, m_width, m_height });
    if (clip.IsEmpty())
        return;
    // Edges may lie anywhere in the 32-bit range: each difference then needs 33 bits and a
    // product of two of them 64, so they are taken unsigned (both are positive here).
    const uint64_t sw = uint64_t(int64_t(src.Right) - src.Left), sh = uint64_t(int64_t(src.Bottom) - src.Top);
    const uint64_t dw = uint64_t(int64_t(dst.Right) - dst.Left), dh = uint64_t(int64_t(dst.Bottom) - dst.Top);
    auto scaled = [](int32_t at, int32_t from, uint64_t num, uint64_t den) {
        return int64_t(uint64_t(int64_t(at) - from) * num / den);
    };
    for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
        const int64_t sy = src.Top + scaled(y, dst.Top, sh, dh);
        if (sy < 0 || sy >= source.m_height)
            continue;
        const TColor32* in = source.Row(static_cast<int32_t>(sy));
        TColor32* out = Row(y);
        for (int32_t x = clip.Left; x < clip.Right; ++x) {
            const int64_t sx = src.Left + scaled(x, dst.Left, sw, dw);
            if (sx >= 0 && sx < source.m_width)
                out[x] = in[sx];
        }
    }
    Changed();
}

void TBitmap32::SetAlpha(uint8_t alpha)
{
    const TColor32 a = TColor32(alpha) << 24;
    for (TColor32& p : m_bits)
        p = RGBOf(p) | a;
    Changed();
}

void TBitmap32::Changed()
{
    if (m_updateCount == 0 && OnChange)
        OnChange();
}

cairo_surface_t* TBitmap32::CairoView() const
{
    // RGB24 ignores the top byte, so the straight alpha we keep never reaches cairo.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<TColor32*>(m_bits.data()));
    return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, m_width, m_height, m_width * 4);
}

void PaintBitmap(cairo_t* cr, const TBitmap32& bitmap, int32_t x, int32_t y, int32_t width, int32_t height)
{
    width = std::min(width, bitmap.Width());
    height = std::min(height, bitmap.Height());
    if (width <= 0 || height <= 0)
        return;
    CairoSurfacePtr view(bitmap.CairoView());
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, view.get(), x, y);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

}
