#pragma once
// The skin image of one skinned window or image button.
#include <cstdint>
#include <functional>
#include <string>

#include "skinwin/Bitmap32.h"
#include "skinwin/Colors.h"

namespace fab {

// The skin image of one skinned window or image button.
class KGraphic {
public:
    static constexpr uint8_t PendingReload = 1, PendingTransparency = 2;

    KGraphic();
    virtual ~KGraphic() = default;
    KGraphic(const KGraphic&) = delete;
    KGraphic& operator=(const KGraphic&) = delete;

    const std::string& FileName() const { return m_fileName; }
    std::string MaskFileName;
    bool NineSlice() const { return m_nineSlice; }
    uint8_t TransparencyMode() const { return m_transparencyMode; }
    TColor TransparentColor() const { return m_transparentColor; }
    uint8_t Pending() const { return m_pending; }
    // The inner rectangle of nine-slice composition; written directly.
    TRect StretchRect { 10, 10, 30, 30 };
    std::function<void()> OnChange;

    void SetFileName(const std::string& name);
    void SetNineSlice(bool value);
    void SetTransparencyMode(uint8_t mode);
    void SetTransparentColor(TColor color);
    // The image after any pending reload and transparency work; the skin image's own.
    TBitmap32& GetBitmap();

protected:
    virtual void Changed();

private:
    void ApplyTransparency();
    void AlphaFromIntensity(const std::string& source);

    std::string m_fileName;
    bool m_nineSlice = false;
    TBitmap32 m_skinBitmap;
    uint8_t m_pending = PendingReload | PendingTransparency;
    uint8_t m_transparencyMode = 0;
    TColor m_transparentColor = 0;
};

}
