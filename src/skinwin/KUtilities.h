#pragma once
// The image cache, the skin image and the window region from alpha.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>

#include "platform/GObjectPtr.h"
#include "skinwin/Bitmap32.h"
#include "skinwin/Colors.h"

namespace fab {

using TBitmapRef = std::shared_ptr<const TBitmap32>;

// The process-wide cache of decoded skin images, keyed by the name as asked for (compared
// without regard to case). Images leave it as shared read-only values, so a purge never
// frees pixels that someone still holds.
class KMediaList {
public:
    static constexpr guint PurgeInterval = 60000;
    static constexpr int32_t KeepCount = 3;

    // The picture for names that cannot be loaded.
    explicit KMediaList(TBitmapRef fallback);
    ~KMediaList();
    KMediaList(const KMediaList&) = delete;
    KMediaList& operator=(const KMediaList&) = delete;

    // Never fails: a missing or unreadable file gives the fallback picture.
    TBitmapRef GetBitmap(const std::string& fileName);
    // Drops every entry asked for fewer than KeepCount times since the previous purge.
    void Purge();
    void DeleteEntry(int index);

    int Count() const { return static_cast<int>(m_entries.size()); }
    const std::string& Name(int index) const { return m_entries.at(static_cast<size_t>(index)).Name; }
    int32_t HitCount(int index) const { return m_entries.at(static_cast<size_t>(index)).Count; }
    int IndexOf(const std::string& fileName) const;
    // How many files have been decoded since the cache was made.
    int64_t DecodeCount() const { return m_decodes; }

private:
    struct Entry {
        std::string Name;
        std::string Key;
        TBitmapRef Image;
        int32_t Count = 0;
    };
    static gboolean on_purge_timer_timeout(gpointer self);
    TBitmapRef Load(const std::string& fileName);

    std::vector<Entry> m_entries;
    TBitmapRef m_fallback;
    guint m_purgeTimer = 0;
    int64_t m_decodes = 0;
};

// The one cache of the process, made by InitializeSkinWin (or on first use).
KMediaList& MediaList();
// The fallback picture, a 100 x 100 question mark on white.
TBitmapRef NoImage();

// Makes the image cache and the fallback picture.
void InitializeSkinWin();
// Frees the image cache and the fallback picture. The main routine calls it after the
// message loop and before the temporary folder is deleted.
void FinalizeSkinWin();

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

// A region as lists of rectangles, right and bottom edges excluded.
struct TRegionData {
    TRect Bound;
    std::vector<TRect> Rects;
};

// The horizontal runs, one rectangle of height 1 each, of the pixels whose alpha is above
// the low 8 bits of the threshold, row by row from the top, each row from the left.
TRegionData RegionDataFromAlpha(const TBitmap32& bitmap, int32_t threshold);
// The same as a cairo region.
CairoRegionPtr RegionFromAlpha(const TBitmap32& bitmap, int32_t threshold);
CairoRegionPtr RegionFromData(const TRegionData& data);

}
