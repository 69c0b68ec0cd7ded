#include "engine/Anchors.h"

#include "platform/CallbackGuard.h"

#include <cmath>

namespace fab {

namespace {

// One axis of the anchoring: start and length of the control, old and new parent length.
std::pair<int, int> AnchoredAxis(int start, int length, bool nearAnchor, bool farAnchor, int oldParent, int newParent)
{
    const int delta = newParent - oldParent;
    if (nearAnchor && farAnchor)
        return {start, std::max(length + delta, 0)};
    if (farAnchor)
        return {start + delta, length};
    if (nearAnchor || oldParent <= 0)
        return {start, length};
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

TAnchoring::~TAnchoring()
{
    Watch(nullptr);
}

void TAnchoring::StopWaiting()
{
    if (m_idle)
        g_source_remove(m_idle);
    m_idle = 0;
}

void TAnchoring::Watch(GtkWidget* parent)
{
    StopWaiting();
    if (m_handler)
        g_signal_handler_disconnect(m_parent.get(), m_handler);
    m_handler = 0;
    // Our own reference keeps the container alive until the handler is gone, whichever of
    // the two is freed first.
    m_parent = GObjectPtr<GtkWidget>::ref(parent);
    m_hasRule = false;
    if (parent)
        m_handler = g_signal_connect(parent, "size-allocate", G_CALLBACK(on_parent_size_allocate), this);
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
    const TBounds target = AnchoredBounds(placed, m_parentWidth, m_parentHeight, Anchors, width, height);
    if (target == current)
        return;
    m_moving = true;
    try {
        SetBounds(target);
    } catch (...) {
        m_moving = false;
        throw;
    }
    m_moving = false;
}

void TAnchoring::on_parent_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self)
{
    Guarded("TAnchoring::on_parent_size_allocate", [&] {
        auto* anchoring = static_cast<TAnchoring*>(self);
        anchoring->m_pendingWidth = allocation->width;
        anchoring->m_pendingHeight = allocation->height;
        if (!anchoring->m_idle)
            anchoring->m_idle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, on_anchor_idle, anchoring, nullptr);
    });
}

gboolean TAnchoring::on_anchor_idle(gpointer self)
{
    auto* anchoring = static_cast<TAnchoring*>(self);
    anchoring->m_idle = 0;
    Guarded("TAnchoring::on_anchor_idle", [&] {
        std::optional<std::pair<int, int>> size;
        if (anchoring->ParentSize)
            size = anchoring->ParentSize();
        if (!size)
            size = std::pair{anchoring->m_pendingWidth, anchoring->m_pendingHeight};
        anchoring->ParentSized(size->first, size->second);
    });
    return G_SOURCE_REMOVE;
}

}
