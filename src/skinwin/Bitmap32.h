#pragma once
// A 32-bit image: non-premultiplied 0xAARRGGBB pixels, row by row from the top.
// Alpha 0 with the colour kept is a valid pixel here (a colour key), which is why the
// pixels are never handed to cairo as premultiplied ARGB data.
#include <cairo.h>
#include <cstdint>
#include <functional>
#include <vector>

namespace fab {

using TColor32 = uint32_t;

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TRect&) const = default;
};

enum class TDrawMode { dmOpaque, dmBlend };

class TBitmap32 {
public:
    TBitmap32() = default;
    TBitmap32(int32_t width, int32_t height, TColor32 fill = 0);
    // Copies and moves take the image and its settings, never the owner's handlers, and
    // raise nothing: an owner that must hear of a new image uses Assign.
    TBitmap32(const TBitmap32& other);
    TBitmap32& operator=(const TBitmap32& other);
    TBitmap32(TBitmap32&& other) noexcept;
    TBitmap32& operator=(TBitmap32&& other) noexcept;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    bool Empty() const { return m_width <= 0 || m_height <= 0; }
    const std::vector<TColor32>& Bits() const { return m_bits; }
    TColor32 Pixel(int32_t x, int32_t y) const { return m_bits[Index(x, y)]; }
    void SetPixel(int32_t x, int32_t y, TColor32 c) { m_bits[Index(x, y)] = c; }
    TColor32* Row(int32_t y) { return m_bits.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width); }
    const TColor32* Row(int32_t y) const { return m_bits.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width); }

    // A new size remakes the pixels, every one 0 (black, transparent), and raises OnResize.
    void SetSize(int32_t width, int32_t height);
    // Takes the other image's size, pixels and settings, then notifies as one change.
    void Assign(const TBitmap32& other);
    void Clear(TColor32 color);
    // Fills the rectangle, clipped to the image.
    void FillRect(TRect rect, TColor32 color);
    // Copies the source block into the destination block opaquely (alpha with the colour),
    // nearest source pixel, clipped to this image. Empty blocks draw nothing.
    void StretchFrom(const TBitmap32& source, TRect sourceRect, TRect destRect);
    void SetAlpha(uint8_t alpha);

    TDrawMode DrawMode = TDrawMode::dmOpaque;

    // Change notification: held while the update count is above 0.
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate() { if (m_updateCount > 0) --m_updateCount; }
    int UpdateCount() const { return m_updateCount; }
    void Changed();
    std::function<void()> OnChange;
    std::function<void()> OnResize;

    // A cairo view of the pixels as RGB24, valid while the image keeps its size.
    cairo_surface_t* CairoView() const;

private:
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x); }
    void CopyImage(const TBitmap32& other);

    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<TColor32> m_bits;
    int m_updateCount = 0;
};

inline uint8_t AlphaOf(TColor32 c) { return static_cast<uint8_t>(c >> 24); }
inline TColor32 RGBOf(TColor32 c) { return c & 0x00FFFFFFu; }

// Paints the block (0, 0)-(width, height) of the image at (x, y) of the context with the
// operator SOURCE, as one opaque copy.
void PaintBitmap(cairo_t* cr, const TBitmap32& bitmap, int32_t x, int32_t y, int32_t width, int32_t height);

}
