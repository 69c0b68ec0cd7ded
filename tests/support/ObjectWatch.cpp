#include "support/ObjectWatch.h"

#include "support/GtkTestUtils.h"

#include <glib-object.h>

namespace fab::test {

namespace {

// A weak reference is let go when a widget is destroyed, even while something still holds
// the widget; an object's own data goes only when the object is finalized.
GQuark WatchQuark()
{
    return g_quark_from_static_string("fabrikor-test-object-watch");
}

}

ObjectWatch::~ObjectWatch()
{
    for (Entry& entry : m_entries)
        if (!entry.Freed)
            g_object_steal_qdata(G_OBJECT(entry.Object), WatchQuark());
}

void ObjectWatch::Watch(const std::string& name, void* object)
{
    // A deque keeps its entries in place as it grows: each one is the data of its object.
    Entry& entry = m_entries.emplace_back(Entry{name, object});
    g_object_set_qdata_full(G_OBJECT(object), WatchQuark(), &entry, on_object_finalized);
}

std::string ObjectWatch::Alive() const
{
    std::string names;
    for (const Entry& entry : m_entries)
        if (!entry.Freed)
            names += (names.empty() ? "" : ", ") + entry.Name;
    return names;
}

bool ObjectWatch::WaitAllFreed(int timeoutMs) const
{
    return SpinUntil([this] { return Alive().empty(); }, timeoutMs);
}

void ObjectWatch::on_object_finalized(void* entry)
{
    static_cast<Entry*>(entry)->Freed = true;
}

}
