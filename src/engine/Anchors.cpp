#include "engine/Anchors.h"

#include "platform/CallbackGuard.h"

#include <cmath>
#include <vector>

namespace fab {

namespace {

// One axis of the anchoring: start and length of the control, old and new parent length.
std::pair<int, int> AnchoredAxis(int start, int length, bool nearAnchor, bool farAnchor, int oldParent, int newParent)
{
    const int delta = newParent - oldParent;
    // Length 80 in a parent shrinking from 100 to 60 becomes 40; shrinking to 10 would give -10,
    // so it stops at 0.
    if (nearAnchor && farAnchor)
        return {start, std::max(length + delta, 0)};
    if (farAnchor)
        return {start + delta, length};
    // A parent that had no size gives no proportion, and this also keeps the division below from
    // dividing by zero.
    if (nearAnchor || oldParent <= 0)
        return {start, length};
    // Start 10 and length 21 have their centre at 20.5; when the parent grows from 100 to 200 it
    // moves to 41, and the start becomes 41 - 10 = 31.
    const double centre = start + length / 2.0;
    const int newCentre = static_cast<int>(std::lround(centre * newParent / oldParent));
    return {newCentre - length / 2, length};
}

}

TAnchors AnchorsFromAlignment(const std::string& alignment)
{
    auto has = [&](const char* word) { return alignment.find(word) != std::string::npos; };
    return TAnchors{has("left"), has("top"), has("right"), has("bottom")};
}

TBounds AnchoredBounds(const TBounds& placed, int placedParentWidth, int placedParentHeight, const TAnchors& anchors,
                       int parentWidth, int parentHeight)
{
    const auto [left, width]
        = AnchoredAxis(placed.Left, placed.Width, anchors.Left, anchors.Right, placedParentWidth, parentWidth);
    const auto [top, height]
        = AnchoredAxis(placed.Top, placed.Height, anchors.Top, anchors.Bottom, placedParentHeight, parentHeight);
    return TBounds{left, top, width, height};
}

GtkWidget* SizedAncestor(GtkWidget* container)
{
    GtkWidget* top = gtk_widget_get_toplevel(container);
    return top && gtk_widget_is_toplevel(top) ? top : container;
}

// Every control anchored to one parent is served by one watch of that parent: one handler of
// its allocation and one idle after it, however many controls there are. A handler and an
// idle source of their own for each of thousands of controls would cost more than the
// controls' own moves at every layout pass.
class TAnchorWatch {
public:
    static TAnchorWatch& Of(GtkWidget* parent)
    {
        if (auto* watch = static_cast<TAnchorWatch*>(g_object_get_qdata(G_OBJECT(parent), Quark())))
            return *watch;
        auto* watch = new TAnchorWatch(parent);
        g_object_set_qdata_full(G_OBJECT(parent), Quark(), watch, [](gpointer w) { delete static_cast<TAnchorWatch*>(w); });
        return *watch;
    }

    TAnchorWatch(const TAnchorWatch&) = delete;
    TAnchorWatch& operator=(const TAnchorWatch&) = delete;

    void Add(TAnchoring& anchoring)
    {
        anchoring.m_slot = m_members.size();
        m_members.push_back(&anchoring);
    }

    void Remove(TAnchoring& anchoring)
    {
        m_members[anchoring.m_slot] = nullptr;
        anchoring.m_slot = SIZE_MAX;
        anchoring.m_waiting = false;
        ++m_removed;
        // Slots are reused only once no walk is on them.
        if (!m_walking && m_removed > m_members.size() / 2)
            Compact();
    }

private:
    // The handler goes with the parent's signal handlers, when it is disposed.
    explicit TAnchorWatch(GtkWidget* parent)
        : m_parent(parent)
    {
        g_signal_connect(parent, "size-allocate", G_CALLBACK(on_parent_size_allocate), this);
    }

    // The parent is being finalised: every control has let go of it already.
    ~TAnchorWatch()
    {
        if (m_idle)
            g_source_remove(m_idle);
    }

    static GQuark Quark()
    {
        static const GQuark quark = g_quark_from_static_string("fab-anchor-watch");
        return quark;
    }

    void Compact()
    {
        size_t kept = 0;
        for (TAnchoring* member : m_members)
            if (member) {
                member->m_slot = kept;
                m_members[kept++] = member;
            }
        m_members.resize(kept);
        m_removed = 0;
    }

    static void on_parent_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self)
    {
        Guarded("TAnchorWatch::on_parent_size_allocate", [&] {
            auto* watch = static_cast<TAnchorWatch*>(self);
            for (TAnchoring* member : watch->m_members)
                if (member)
                    member->Allocated(allocation->width, allocation->height);
            if (!watch->m_idle)
                watch->m_idle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, on_idle, watch, nullptr);
        });
    }

    // A control's move may add controls to this parent or take some away, or allocate the
    // parent again, which asks for a walk of its own: this one reads the list as it stands,
    // and slots left empty stay empty until it is over. The parent, and with it this watch,
    // lives until then, whoever lets go of it meanwhile.
    static gboolean on_idle(gpointer self)
    {
        auto* watch = static_cast<TAnchorWatch*>(self);
        watch->m_idle = 0;
        const auto keep = GObjectPtr<GtkWidget>::ref(watch->m_parent);
        watch->m_walking = true;
        for (size_t i = 0; i < watch->m_members.size(); ++i)
            if (TAnchoring* member = watch->m_members[i])
                member->TakeAllocation();
        watch->m_walking = false;
        if (watch->m_removed > 0)
            watch->Compact();
        return G_SOURCE_REMOVE;
    }

    GtkWidget* m_parent;
    guint m_idle = 0;
    bool m_walking = false;
    std::vector<TAnchoring*> m_members;
    size_t m_removed = 0;
};

TAnchoring::~TAnchoring()
{
    // The signal handler and the idle source both hold a raw pointer to this object, so they must
    // go first.
    Watch(nullptr);
}

void TAnchoring::Watch(GtkWidget* parent)
{
    if (m_parent && m_slot != SIZE_MAX)
        TAnchorWatch::Of(m_parent.get()).Remove(*this);
    // Our own reference keeps the container, and with it its watch, alive until this control
    // has left the watch, whichever of the two is freed first.
    m_parent = GObjectPtr<GtkWidget>::ref(parent);
    m_hasRule = false;
    if (parent)
        TAnchorWatch::Of(parent).Add(*this);
}

void TAnchoring::Allocated(int width, int height)
{
    m_pendingWidth = width;
    m_pendingHeight = height;
    m_waiting = true;
}

void TAnchoring::TakeAllocation()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    Guarded("TAnchoring::TakeAllocation", [&] {
        std::optional<std::pair<int, int>> size;
        if (ParentSize)
            size = ParentSize();
        if (!size)
            size = std::pair{m_pendingWidth, m_pendingHeight};
        ParentSized(size->first, size->second);
    });
}

void TAnchoring::Placed(std::optional<std::pair<int, int>> parentSize)
{
    if (!GetBounds || !parentSize) {
        m_hasRule = false;
        return;
    }
    m_placed = GetBounds();
    m_parentWidth = parentSize->first;
    m_parentHeight = parentSize->second;
    m_hasRule = true;
}

void TAnchoring::ParentSized(int width, int height)
{
    if (m_moving || !GetBounds || !SetBounds)
        return;
    // With no placement to compare with, this size becomes the reference and nothing moves.
    if (!m_hasRule) {
        Placed(std::pair{width, height});
        return;
    }
    // A picture of another size changes the control's own size meanwhile; only a stretching
    // axis takes its length from the placement.
    const TBounds current = GetBounds();
    TBounds placed = m_placed;
    if (!(Anchors.Left && Anchors.Right))
        placed.Width = current.Width;
    if (!(Anchors.Top && Anchors.Bottom))
        placed.Height = current.Height;
    // Working from the recorded placement, not the last position, keeps rounding from adding up
    // over many resizes.
    const TBounds target = AnchoredBounds(placed, m_parentWidth, m_parentHeight, Anchors, width, height);
    if (target == current)
        return;
    // Stops a size change caused by SetBounds from re-entering; it is cleared on an exception too,
    // or later sizes would be ignored.
    m_moving = true;
    try {
        SetBounds(target);
    } catch (...) {
        m_moving = false;
        throw;
    }
    m_moving = false;
}

}
