// KGraphic, the skin image of one skinned window or image button: its file, nine-slicing and
// transparency, applied to the picture the image cache gives.
#include "skinwin/KGraphic.h"

#include "skinwin/KUtilities.h"

#include <algorithm>

namespace fab {

namespace {

// The weights 61, 174 and 21 add up to 256, so the shift by 8 divides by their sum: white gives
// 255 and pure green 173.
uint8_t Intensity(TColor32 c)
{
    const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return static_cast<uint8_t>(std::min<uint32_t>((r * 61 + g * 174 + b * 21) >> 8, 255));
}

// Pixels match on colour alone, whatever their alpha, so the key must come with a zero top byte.
// With keepColor a match keeps its colour at alpha 0 and the replacement is ignored.
void ReplaceKey(TBitmap32& bitmap, TColor32 key, TColor32 replacement, bool keepColor)
{
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        TColor32* row = bitmap.Row(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            if (RGBOf(row[x]) == key)
                row[x] = keepColor ? RGBOf(row[x]) : replacement;
    }
}

}

KGraphic::KGraphic() = default;

void KGraphic::Changed()
{
    if (OnChange)
        OnChange();
}

// An empty name is ignored, so a name once set can't be cleared. Nothing is loaded here: the flags
// leave that to the next GetBitmap.
void KGraphic::SetFileName(const std::string& name)
{
    if (name.empty() || name == m_fileName)
        return;
    m_fileName = name;
    m_pending = PendingReload | PendingTransparency;
    Changed();
}

void KGraphic::SetNineSlice(bool value)
{
    if (value == m_nineSlice)
        return;
    m_nineSlice = value;
    Changed();
}

void KGraphic::SetTransparencyMode(uint8_t mode)
{
    if (mode == m_transparencyMode)
        return;
    m_transparencyMode = mode;
    // Transparency work overwrites the bitmap's alpha, and in mode 3 its colours too, so a new
    // mode has to start again from the cached picture.
    m_pending = PendingReload | PendingTransparency;
    Changed();
}

void KGraphic::SetTransparentColor(TColor color)
{
    if (color == m_transparentColor)
        return;
    m_transparentColor = color;
    // Only mode 4 reads this colour; in other modes the finished pixels stay valid.
    if (m_transparencyMode == 4)
        m_pending = PendingReload | PendingTransparency;
    Changed();
}

TBitmap32& KGraphic::GetBitmap()
{
    if (m_fileName.empty())
        return m_skinBitmap;
    m_skinBitmap.DrawMode = TDrawMode::dmOpaque;
    if (m_pending & PendingReload) {
        m_skinBitmap.Assign(*MediaList().GetBitmap(m_fileName));
        // Each flag is cleared after its step, so a step that throws is tried again on the next
        // call.
        m_pending &= ~PendingReload;
    }
    if (m_pending & PendingTransparency) {
        ApplyTransparency();
        m_pending &= ~PendingTransparency;
    }
    return m_skinBitmap;
}

void KGraphic::AlphaFromIntensity(const std::string& source)
{
    // The skin keeps the size and colours of its own file; the source only lends its
    // intensity, and gives none where it has no pixel.
    const TBitmapRef image = MediaList().GetBitmap(m_fileName);
    m_skinBitmap.SetSize(image->Width(), image->Height());
    const TBitmapRef intensity = source == m_fileName ? image : MediaList().GetBitmap(source);
    for (int32_t y = 0; y < m_skinBitmap.Height(); ++y) {
        TColor32* row = m_skinBitmap.Row(y);
        // With a 100 x 100 source and a skin 120 wide, columns 100 to 119 get alpha 0.
        const TColor32* in = y < intensity->Height() ? intensity->Row(y) : nullptr;
        for (int32_t x = 0; x < m_skinBitmap.Width(); ++x) {
            const uint8_t alpha = in && x < intensity->Width() ? Intensity(in[x]) : 0;
            row[x] = RGBOf(row[x]) | (TColor32(alpha) << 24);
        }
    }
}

void KGraphic::ApplyTransparency()
{
    TBitmap32& bitmap = m_skinBitmap;
    switch (m_transparencyMode) {
    case 0:
        bitmap.SetAlpha(255);
        break;
    case 1:
        AlphaFromIntensity(m_fileName);
        break;
    case 2:
        // A mask that can't be loaded arrives as the cache's fallback picture, and its intensity
        // is used.
        AlphaFromIntensity(MaskFileName);
        break;
    case 3:
        if (bitmap.Empty())
            break;
        // Opaque first, then the key: the other way round would make the matched pixels opaque
        // again.
        bitmap.SetAlpha(255);
        ReplaceKey(bitmap, RGBOf(bitmap.Pixel(0, bitmap.Height() - 1)), 0x0000FF00u, false);
        break;
    case 4:
        bitmap.BeginUpdate();
        bitmap.SetAlpha(255);
        // Color32 swaps red and blue into pixel order, so 0x0000FF becomes 0xFFFF0000, and RGBOf
        // drops the alpha for the comparison.
        ReplaceKey(bitmap, RGBOf(Color32(m_transparentColor)), 0, true);
        bitmap.EndUpdate();
        bitmap.Changed();
        break;
    default:
        // An unknown mode leaves the pixels as they were loaded.
        break;
    }
}

}
