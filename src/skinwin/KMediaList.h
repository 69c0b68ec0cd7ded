#pragma once
// The process-wide cache of decoded skin images.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>

#include "skinwin/Bitmap32.h"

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

}
