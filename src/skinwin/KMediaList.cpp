// KMediaList, the process-wide cache of decoded skin images, and the timer that purges the
// images nobody holds.
#include "skinwin/KMediaList.h"

#include "skinwin/KUtilities.h"

#include <algorithm>

#include "platform/FileResolver.h"
#include "platform/PlainText.h"
#include "platform/ProcessFolders.h"
#include "platform/CallbackGuard.h"
#include "skinwin/ImageDecode.h"

namespace fab {

namespace {

// Names are compared as the desktop compares file names: without regard to case.
std::string CaseKey(const std::string& name)
{
    if (g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        return CaseFolded(name);
    return AsciiLower(name);
}

// The file a name stands for: as written (a relative name against the current folder),
// else inside the base folder; empty when neither exists.
std::string FindImageFile(const std::string& name)
{
    if (FileExistsResolved(name))
        return ResolveFile(name);
    if (!IsAbsoluteName(name) && !BaseDir.empty() && FileExistsResolved(BaseDir + name))
        return ResolveFile(BaseDir + name);
    return {};
}

}

KMediaList::KMediaList(TBitmapRef fallback)
    : m_fallback(std::move(fallback))
{
    m_purgeTimer = g_timeout_add(PurgeInterval, on_purge_timer_timeout, this);
}

KMediaList::~KMediaList()
{
    if (m_purgeTimer)
        g_source_remove(m_purgeTimer);
}

gboolean KMediaList::on_purge_timer_timeout(gpointer self)
{
    Guarded("KMediaList::on_purge_timer_timeout", [&] { static_cast<KMediaList*>(self)->Purge(); });
    return G_SOURCE_CONTINUE;
}

int KMediaList::IndexOf(const std::string& fileName) const
{
    const std::string key = CaseKey(fileName);
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].Key == key)
            return static_cast<int>(i);
    return -1;
}

TBitmapRef KMediaList::GetBitmap(const std::string& fileName)
{
    const int index = IndexOf(fileName);
    if (index >= 0) {
        Entry& entry = m_entries[static_cast<size_t>(index)];
        ++entry.Count;
        return entry.Image;
    }
    TBitmapRef image = Load(fileName);
    m_entries.push_back({ fileName, CaseKey(fileName), image, 0 });
    return image;
}

TBitmapRef KMediaList::Load(const std::string& fileName)
{
    const std::string path = FindImageFile(fileName);
    if (path.empty())
        return m_fallback;
    try {
        auto image = std::make_shared<TBitmap32>();
        ++m_decodes;
        DecodeImageFile(path, *image);
        return image;
    } catch (const std::exception&) {
        LogDroppedError("KMediaList::Load");
        return m_fallback;
    }
}

void KMediaList::Purge()
{
    for (int i = Count() - 1; i >= 0; --i) {
        Entry& entry = m_entries[static_cast<size_t>(i)];
        if (entry.Count >= KeepCount)
            entry.Count = 0;
        else
            DeleteEntry(i);
    }
}

void KMediaList::DeleteEntry(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_entries.erase(m_entries.begin() + index);
}

}
