#include "skinwin/PlacedChildren.h"

#include "platform/CallbackGuard.h"
#include "platform/GObjectPtr.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>

// A group is a GtkFixed that holds its children and places them, but draws none of them:
// its container draws every grouped child itself, in the container's drawing order, after
// its own drawing. Bringing a child to the front then only moves it in that order; taking
// it out of its group and putting it back would unrealize and realize it again, which costs
// time in proportion to every window on the screen.
struct FabPlacedGroup {
    GtkFixed parent;
    size_t count;
};

struct FabPlacedGroupClass {
    GtkFixedClass parent_class;
};

G_DEFINE_TYPE(FabPlacedGroup, fab_placed_group, GTK_TYPE_FIXED)

static gboolean fab_placed_group_draw(GtkWidget*, cairo_t*)
{
    return FALSE;
}

static void fab_placed_group_class_init(FabPlacedGroupClass* klass)
{
    GTK_WIDGET_CLASS(klass)->draw = fab_placed_group_draw;
}

static void fab_placed_group_init(FabPlacedGroup* group)
{
    group->count = 0;
}

namespace fab {

namespace {

bool IsGroup(GtkWidget* widget)
{
    return widget && G_TYPE_CHECK_INSTANCE_TYPE(widget, fab_placed_group_get_type());
}

FabPlacedGroup* AsGroup(GtkWidget* widget)
{
    return G_TYPE_CHECK_INSTANCE_CAST(widget, fab_placed_group_get_type(), FabPlacedGroup);
}

size_t GroupCount(GtkWidget* group)
{
    return AsGroup(group)->count;
}

void SetGroupCount(GtkWidget* group, size_t count)
{
    AsGroup(group)->count = count;
}

// The drawing order of every grouped child of one container, first drawn first.
struct TDrawingOrder {
    std::list<GtkWidget*> Children;
    std::unordered_map<GtkWidget*, std::list<GtkWidget*>::iterator> Where;
    // The whole container waits to be drawn again: a new order needs no further asking,
    // which would make GDK visit every window the container holds once more.
    bool DrawQueued = false;

    void Append(GtkWidget* child)
    {
        Drop(child);
        Where[child] = Children.insert(Children.end(), child);
    }
    void Drop(GtkWidget* child)
    {
        const auto found = Where.find(child);
        if (found == Where.end())
            return;
        Children.erase(found->second);
        Where.erase(found);
    }
    // The container is drawn again in this order: once, however often the order changes.
    void QueueDraw(GtkWidget* container)
    {
        if (!DrawQueued)
            gtk_widget_queue_draw(container);
        DrawQueued = true;
    }
    void ToEnd(GtkWidget* child)
    {
        const auto found = Where.find(child);
        if (found != Where.end())
            Children.splice(Children.end(), Children, found->second);
    }
};

GQuark OrderQuark()
{
    static const GQuark quark = g_quark_from_static_string("fab-placed-drawing-order");
    return quark;
}

TDrawingOrder* OrderOf(GtkWidget* container)
{
    return container ? static_cast<TDrawingOrder*>(g_object_get_qdata(G_OBJECT(container), OrderQuark())) : nullptr;
}

void DeleteOrder(gpointer order)
{
    delete static_cast<TDrawingOrder*>(order);
}

// Orders (item, position) pairs by item, then position: a total order on pointers.
template<typename T>
bool ByItemThenPosition(const std::pair<T*, size_t>& a, const std::pair<T*, size_t>& b)
{
    if (a.first != b.first)
        return std::less<T*>{}(a.first, b.first);
    return a.second < b.second;
}

// The items in order, each once, where it stands last: what is brought to the front twice
// ends where it was brought the second time. Sorted pairs rather than a hash set, since a
// state may bring thousands of controls to the front at each switch.
template<typename T>
std::vector<T*> LastOccurrences(const std::vector<T*>& items)
{
    std::vector<std::pair<T*, size_t>> keyed;
    keyed.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        keyed.emplace_back(items[i], i);
    std::sort(keyed.begin(), keyed.end(), ByItemThenPosition<T>);
    std::vector<bool> last(items.size(), false);
    for (size_t k = 0; k < keyed.size(); ++k)
        if (k + 1 == keyed.size() || keyed[k + 1].first != keyed[k].first)
            last[keyed[k].second] = true;
    std::vector<T*> result;
    result.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        if (last[i])
            result.push_back(items[i]);
    return result;
}

// The items grouped by the key each has, keys in the order first met and each group's items
// in their order; items without a key are left out.
template<typename Key, typename Item, typename KeyOf>
std::vector<std::pair<Key*, std::vector<Item*>>> GroupBy(const std::vector<Item*>& items, KeyOf keyOf)
{
    std::vector<std::pair<Key*, std::vector<Item*>>> groups;
    std::unordered_map<Key*, size_t> index;
    for (Item* item : items) {
        Key* key = keyOf(item);
        if (!key)
            continue;
        const auto [at, added] = index.emplace(key, groups.size());
        if (added)
            groups.emplace_back(key, std::vector<Item*>{});
        groups[at->second].second.push_back(item);
    }
    return groups;
}

// Which entries form a longest strictly increasing run of the values, not necessarily
// adjacent ones.
std::vector<bool> LongestIncreasing(const std::vector<size_t>& values)
{
    std::vector<size_t> tails;
    std::vector<size_t> previous(values.size(), SIZE_MAX);
    for (size_t i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), i,
                                         [&](size_t t, size_t) { return values[t] < values[i]; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(values.size(), false);
    for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i])
        kept[i] = true;
    return kept;
}

// The most windows restacked one by one; more are raised in turn.
constexpr size_t MostRestacked = 64;

// Stacks the windows, children of one window, over every other child of it, each over the
// one before, moving only those whose place must change.
void StackOnTop(GdkWindow* parent, const std::vector<GdkWindow*>& windows)
{
    // Topmost first, as GDK lists the children of a window.
    const std::vector<GdkWindow*> bottomUp = LastOccurrences(windows);
    const std::vector<GdkWindow*> target(bottomUp.rbegin(), bottomUp.rend());
    std::vector<std::pair<GdkWindow*, size_t>> position;
    for (GList* l = gdk_window_peek_children(parent); l; l = l->next)
        position.emplace_back(static_cast<GdkWindow*>(l->data), position.size());
    std::sort(position.begin(), position.end(), ByItemThenPosition<GdkWindow>);
    std::vector<size_t> now;
    now.reserve(target.size());
    for (GdkWindow* w : target) {
        const auto found = std::lower_bound(position.begin(), position.end(), std::pair<GdkWindow*, size_t>{w, 0},
                                            ByItemThenPosition<GdkWindow>);
        now.push_back(found == position.end() || found->first != w ? SIZE_MAX : found->second);
    }
    const std::vector<bool> kept = LongestIncreasing(now);
    // The windows that stay must have none but listed ones above them; else, or for a
    // window that is no child of that parent, every window is raised in turn.
    size_t lowestKept = 0;
    for (size_t i = 0; i < target.size(); ++i)
        if (kept[i])
            lowestKept = std::max(lowestKept, now[i]);
    const auto listedAbove = std::count_if(now.begin(), now.end(), [&](size_t p) { return p <= lowestKept; });
    const bool strange = std::find(now.begin(), now.end(), SIZE_MAX) != now.end();
    // GDK finds a window it restacks among its siblings one by one, but raises it at once:
    // when many must move, raising every window costs less.
    const auto moving = static_cast<size_t>(std::count(kept.begin(), kept.end(), false));
    if (strange || static_cast<size_t>(listedAbove) != lowestKept + 1 || moving > MostRestacked) {
        for (GdkWindow* w : bottomUp)
            gdk_window_raise(w);
        return;
    }
    for (size_t i = 0; i < target.size(); ++i) {
        if (kept[i])
            continue;
        if (i == 0)
            gdk_window_raise(target[i]);
        else
            gdk_window_restack(target[i], target[i - 1], FALSE);
    }
}

// Where a group's origin lies in the cairo context its container draws with, as GTK
// reckons it when it draws a child of that container.
void GroupOrigin(GtkWidget* container, GtkWidget* group, double& x, double& y)
{
    GtkAllocation allocation;
    x = 0;
    y = 0;
    if (!gtk_widget_get_has_window(container)) {
        gtk_widget_get_allocation(container, &allocation);
        x = -allocation.x;
        y = -allocation.y;
    }
    GdkWindow* containerWindow = gtk_widget_get_window(container);
    GdkWindow* w = gtk_widget_get_window(group);
    for (; w && w != containerWindow; w = gdk_window_get_parent(w)) {
        int wx = 0;
        int wy = 0;
        gdk_window_get_position(w, &wx, &wy);
        x += wx;
        y += wy;
    }
    if (!w) {
        x = 0;
        y = 0;
    }
    gtk_widget_get_allocation(group, &allocation);
    x += allocation.x;
    y += allocation.y;
}

// Whether a child of a group may draw into the area of the container's cairo context. The
// group's allocation begins at (x, y) there, and a child's clip counts in the coordinates of
// the group's allocation; GTK cuts every child off at its clip.
bool ReachesArea(GtkWidget* child, const GtkAllocation& group, double x, double y, const GdkRectangle& area)
{
    GtkAllocation clip;
    gtk_widget_get_clip(child, &clip);
    const double left = x - group.x + clip.x;
    const double top = y - group.y + clip.y;
    return left < area.x + area.width && left + clip.width > area.x && top < area.y + area.height
        && top + clip.height > area.y;
}

gboolean on_container_draw(GtkWidget* container, cairo_t* cr, gpointer)
{
    return Guarded("on_container_draw", FALSE, [&] {
        TDrawingOrder* order = OrderOf(container);
        if (!order)
            return FALSE;
        order->DrawQueued = false;
        // A small area drawn again (a cursor, a web view's frame) passes over the thousands of
        // children outside it, which GTK would each visit only to find nothing to draw.
        GdkRectangle area;
        if (!gdk_cairo_get_clip_rectangle(cr, &area))
            return FALSE;
        // Children of one group mostly follow one another: its origin is found once for them.
        GtkWidget* last = nullptr;
        bool drawable = false;
        double x = 0;
        double y = 0;
        GtkAllocation allocation{};
        for (GtkWidget* child : order->Children) {
            GtkWidget* group = gtk_widget_get_parent(child);
            if (group != last) {
                last = group;
                drawable = IsGroup(group) && gtk_widget_is_drawable(group);
                if (drawable) {
                    GroupOrigin(container, group, x, y);
                    gtk_widget_get_allocation(group, &allocation);
                }
            }
            if (!drawable || !ReachesArea(child, allocation, x, y, area))
                continue;
            cairo_save(cr);
            cairo_translate(cr, x, y);
            gtk_container_propagate_draw(GTK_CONTAINER(group), child, cr);
            cairo_restore(cr);
        }
        return FALSE;
    });
}

// The windows of the grouped children are made as the children are realized, each over
// those made before it: once the container is mapped, they are stacked as the children
// are drawn, so that a click goes to what is drawn on top.
void on_container_map(GtkWidget* container, gpointer)
{
    Guarded("on_container_map", [&] {
        const TDrawingOrder* order = OrderOf(container);
        if (!order)
            return;
        std::vector<GdkWindow*> windows;
        for (GtkWidget* child : order->Children)
            if (gtk_widget_get_realized(child) && gtk_widget_get_has_window(child))
                if (GdkWindow* window = gtk_widget_get_window(child))
                    windows.push_back(window);
        StackWindowsOnTop(windows);
    });
}

TDrawingOrder& EnsureOrder(GtkWidget* container)
{
    if (TDrawingOrder* order = OrderOf(container))
        return *order;
    auto* order = new TDrawingOrder;
    g_object_set_qdata_full(G_OBJECT(container), OrderQuark(), order, DeleteOrder);
    g_signal_connect_after(container, "draw", G_CALLBACK(on_container_draw), nullptr);
    g_signal_connect_after(container, "map", G_CALLBACK(on_container_map), nullptr);
    return *order;
}

// A child may leave its group by any removal, the platform's own included.
void on_group_remove(GtkContainer* group, GtkWidget* child, gpointer)
{
    Guarded("on_group_remove", [&] {
        GtkWidget* widget = GTK_WIDGET(group);
        const size_t count = GroupCount(widget);
        SetGroupCount(widget, count > 0 ? count - 1 : 0);
        if (TDrawingOrder* order = OrderOf(gtk_widget_get_parent(widget)))
            order->Drop(child);
    });
}

// A group that leaves its container takes its children out of the container's order.
void on_group_parent_set(GtkWidget* group, GtkWidget* old, gpointer)
{
    Guarded("on_group_parent_set", [&] {
        TDrawingOrder* order = OrderOf(old);
        if (!order || gtk_widget_get_parent(group) == old)
            return;
        const GListPtr children(gtk_container_get_children(GTK_CONTAINER(group)));
        for (GList* c = children.get(); c; c = c->next)
            order->Drop(GTK_WIDGET(c->data));
    });
}

GtkWidget* LastChild(GtkWidget* container)
{
    const GListPtr children(gtk_container_get_children(GTK_CONTAINER(container)));
    GList* last = g_list_last(children.get());
    GtkWidget* child = last ? GTK_WIDGET(last->data) : nullptr;
    return child;
}

void PutDirect(GtkWidget* container, GtkWidget* child, int x, int y)
{
    if (GTK_IS_FIXED(container))
        gtk_fixed_put(GTK_FIXED(container), child, x, y);
    else if (GTK_IS_LAYOUT(container))
        gtk_layout_put(GTK_LAYOUT(container), child, x, y);
}

// A new group after everything the container holds.
GtkWidget* NewGroup(GtkWidget* container)
{
    EnsureOrder(container);
    GtkWidget* group = GTK_WIDGET(g_object_new(fab_placed_group_get_type(), nullptr));
    g_signal_connect(group, "remove", G_CALLBACK(on_group_remove), nullptr);
    g_signal_connect(group, "parent-set", G_CALLBACK(on_group_parent_set), nullptr);
    gtk_widget_show(group);
    PutDirect(container, group, 0, 0);
    return group;
}

// The group a new child joins: the container's last child when that is a group with room,
// else a new group.
GtkWidget* GroupForNewChild(GtkWidget* container)
{
    GtkWidget* last = LastChild(container);
    if (IsGroup(last) && GroupCount(last) < PlacedGroupSize)
        return last;
    return NewGroup(container);
}

}

void PutPlaced(GtkWidget* container, GtkWidget* child, int x, int y)
{
    if (!GTK_IS_FIXED(container) && !GTK_IS_LAYOUT(container))
        return;
    GtkWidget* group = GroupForNewChild(container);
    gtk_fixed_put(GTK_FIXED(group), child, x, y);
    SetGroupCount(group, GroupCount(group) + 1);
    EnsureOrder(container).Append(child);
}

void MovePlaced(GtkWidget* child, int x, int y)
{
    GtkWidget* parent = gtk_widget_get_parent(child);
    if (GTK_IS_FIXED(parent))
        gtk_fixed_move(GTK_FIXED(parent), child, x, y);
    else if (GTK_IS_LAYOUT(parent))
        gtk_layout_move(GTK_LAYOUT(parent), child, x, y);
}

void RemovePlaced(GtkWidget* child)
{
    if (GtkWidget* parent = gtk_widget_get_parent(child))
        gtk_container_remove(GTK_CONTAINER(parent), child);
}

GtkWidget* PlacedContainer(GtkWidget* child)
{
    GtkWidget* parent = gtk_widget_get_parent(child);
    return IsGroup(parent) ? gtk_widget_get_parent(parent) : parent;
}

bool IsPlacedLast(GtkWidget* child)
{
    GtkWidget* parent = gtk_widget_get_parent(child);
    if (!parent)
        return false;
    if (!IsGroup(parent))
        return LastChild(parent) == child;
    const TDrawingOrder* order = OrderOf(gtk_widget_get_parent(parent));
    return !order || (!order->Children.empty() && order->Children.back() == child);
}

void MovePlacedToEnd(GtkWidget* child)
{
    GtkWidget* parent = gtk_widget_get_parent(child);
    if (IsGroup(parent)) {
        GtkWidget* container = gtk_widget_get_parent(parent);
        if (TDrawingOrder* order = OrderOf(container)) {
            order->ToEnd(child);
            order->QueueDraw(container);
        }
        return;
    }
    if (!GTK_IS_FIXED(parent) && !GTK_IS_LAYOUT(parent))
        return;
    int x = 0;
    int y = 0;
    gtk_container_child_get(GTK_CONTAINER(parent), child, "x", &x, "y", &y, nullptr);
    const GObjectPtr<GtkWidget> keep = GObjectPtr<GtkWidget>::ref(child);
    gtk_container_remove(GTK_CONTAINER(parent), child);
    PutDirect(parent, child, x, y);
}

void MovePlacedToEnd(const std::vector<GtkWidget*>& children)
{
    const auto byContainer = GroupBy<GtkWidget>(children, [](GtkWidget* child) -> GtkWidget* {
        GtkWidget* group = gtk_widget_get_parent(child);
        return IsGroup(group) ? gtk_widget_get_parent(group) : nullptr;
    });
    for (const auto& [container, moved] : byContainer) {
        TDrawingOrder* order = OrderOf(container);
        if (!order)
            continue;
        const std::vector<GtkWidget*> last = LastOccurrences(moved);
        if (last.size() <= order->Children.size()
            && std::equal(last.rbegin(), last.rend(), order->Children.rbegin()))
            continue;
        for (GtkWidget* child : last)
            order->ToEnd(child);
        order->QueueDraw(container);
    }
}

void StackWindowsOnTop(const std::vector<GdkWindow*>& windows)
{
    for (const auto& [parent, stack] : GroupBy<GdkWindow>(windows, gdk_window_get_parent))
        StackOnTop(parent, stack);
}

std::vector<GtkWidget*> PlacedDrawingOrder(GtkWidget* container)
{
    const TDrawingOrder* order = OrderOf(container);
    return order ? std::vector<GtkWidget*>(order->Children.begin(), order->Children.end()) : std::vector<GtkWidget*>{};
}

}
