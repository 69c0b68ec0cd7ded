#pragma once
// The stacking order of the skin's controls: the "ZOrder" values that elements read, applied
// lowest first so that the highest value ends on top.
#include <functional>
#include <utility>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace fab {

class TZOrderer {
public:
    // One entry: the z value and the control it stacks; the control is not owned.
    using TPair = std::pair<int, GtkWidget*>;

    // Appends a pair; the same control may stand in the list more than once.
    void Add(GtkWidget* control, int z) { m_pairs.emplace_back(z, control); }
    void Clear() { m_pairs.clear(); }
    // Sorts the pairs ascending, equal values keeping the order they were added in, then
    // brings every control to the front in that order.
    void Apply();

    const std::vector<TPair>& Pairs() const { return m_pairs; }
    size_t Count() const { return m_pairs.size(); }
    auto begin() { return m_pairs.begin(); }
    auto end() { return m_pairs.end(); }
    auto begin() const { return m_pairs.begin(); }
    auto end() const { return m_pairs.end(); }

    // Brings one control in front of its siblings; the platform's raise when empty. Tests
    // set it to watch the order.
    std::function<void(GtkWidget*)> BringToFront;

private:
    std::vector<TPair> m_pairs;
};

// The stable ascending sort of the stacking order.
void SortZOrder(std::vector<TZOrderer::TPair>& pairs);

// Raises the control's own window among its siblings, a top-level window among the windows
// on the screen. A control without a window of its own, or not realized yet, keeps its place.
void BringControlToFront(GtkWidget* control);

}
