#pragma once
// Watching GObjects until they are finalized, to see that what the program made for a
// window is really freed once the window is gone.
#include <deque>
#include <string>
#include <vector>

namespace fab::test {

class ObjectWatch {
public:
    ObjectWatch() = default;
    // Stops watching what is still alive.
    ~ObjectWatch();
    ObjectWatch(const ObjectWatch&) = delete;
    ObjectWatch& operator=(const ObjectWatch&) = delete;

    // Watches the object (a GObject of any type) under a name for the failure message.
    void Watch(const std::string& name, void* object);
    // The names of the watched objects not yet finalized, joined by commas.
    std::string Alive() const;
    // Spins the main loop until every watched object is finalized; false when the time ran out.
    bool WaitAllFreed(int timeoutMs = 5000) const;

private:
    struct Entry {
        std::string Name;
        void* Object;
        bool Freed = false;
    };
    static void on_object_finalized(void* entry);

    std::deque<Entry> m_entries;
};

}
