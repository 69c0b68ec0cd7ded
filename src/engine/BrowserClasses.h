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
    // What an entry stacks: asked for the control each time the order is applied, since an
    // element may replace its control after its "ZOrder" line was read. Null for none.
    using TControlSource = std::function<GtkWidget*()>;
    // One entry: the z value and the control it stacks; the control is not owned.
    using TPair = std::pair<int, TControlSource>;

    // Appends a pair; the same control may stand in the list more than once.
    void Add(TControlSource control, int z) { m_pairs.emplace_back(z, std::move(control)); }
    void Clear() { m_pairs.clear(); }
    // Sorts the pairs ascending, equal values keeping the order they were added in, then
    // brings every control to the front in that order.
    void Apply();

    const std::vector<TPair>& Pairs() const { return m_pairs; }
    size_t Count() const { return m_pairs.size(); }

    // Brings one control in front of its siblings; the platform's raise when empty. Tests
    // set it to watch the order.
    std::function<void(GtkWidget*)> BringToFront;

private:
    std::vector<TPair> m_pairs;
};

// The stable ascending sort of the stacking order.
void SortZOrder(std::vector<TZOrderer::TPair>& pairs);

// Brings the control in front of its siblings, in what is drawn and in what takes the
// clicks; a top-level window among the windows on the screen.
void BringControlToFront(GtkWidget* control);
// Brings the controls to the front one after the other, as many calls of the above would,
// moving only what must move: controls already in that order stay where they are.
void BringControlsToFront(const std::vector<GtkWidget*>& controls);

}
