#pragma once
// Anchors from "Alignment" and the anchoring that keeps a control in place, per axis, while
// its parent changes size between two layouts.
#include "platform/GObjectPtr.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fab {

struct TAnchors {
    bool Left = true;
    bool Top = true;
    bool Right = false;
    bool Bottom = false;
    bool operator==(const TAnchors&) const = default;
};

// Each word ("left", "top", "right", "bottom") sets its anchor when it stands anywhere in
// the text, case included; a missing word clears it.
TAnchors AnchorsFromAlignment(const std::string& alignment);

struct TBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TBounds&) const = default;
};

// Where a control placed at `placed` while its parent measured placedParent stands when the
// parent measures parent: with both anchors of an axis it stretches, with only the far one
// it keeps its distance to that edge, with only the near one it stays, and with neither its
// centre keeps its proportion of the parent's size.
TBounds AnchoredBounds(const TBounds& placed, int placedParentWidth, int placedParentHeight, const TAnchors& anchors,
                       int parentWidth, int parentHeight);

// The widget whose size is the parent's size for the anchors: the window the container
// stands in, since a skinned window's client need not follow the window's size.
GtkWidget* SizedAncestor(GtkWidget* container);

// Follows the size of a control's parent container and moves the control by its anchors.
// The rule is the control's bounds and the parent's size at its last placement.
class TAnchoring {
public:
    TAnchoring() = default;
    ~TAnchoring();
    TAnchoring(const TAnchoring&) = delete;
    TAnchoring& operator=(const TAnchoring&) = delete;

    TAnchors Anchors;
    // Reads and sets the control's bounds.
    std::function<TBounds()> GetBounds;
    std::function<void(const TBounds&)> SetBounds;
    // The parent's size as the window knows it, which an allocation may still lag behind;
    // without it, the size of the parent's last allocation.
    std::function<std::optional<std::pair<int, int>>()> ParentSize;

    // Watches this container's size from now on; null stops watching.
    void Watch(GtkWidget* parent);
    // The control has just been placed while its parent measures that size; without a
    // size the parent's next allocation is taken as the one it was placed in.
    void Placed(std::optional<std::pair<int, int>> parentSize);

private:
    friend class TAnchorWatch;

    void ParentSized(int width, int height);
    // The parent's allocation has this size; the control follows once the layout pass is over.
    void Allocated(int width, int height);
    // The pass is over: the control follows the size last allocated.
    void TakeAllocation();

    GObjectPtr<GtkWidget> m_parent;
    // Where this control stands among those its parent's watch serves; SIZE_MAX when none.
    size_t m_slot = SIZE_MAX;
    // A move asked for inside the parent's allocation would be lost with that layout pass, so
    // the new size is taken up once the pass is over.
    bool m_waiting = false;
    int m_pendingWidth = 0;
    int m_pendingHeight = 0;
    bool m_hasRule = false;
    TBounds m_placed;
    int m_parentWidth = 0;
    int m_parentHeight = 0;
    bool m_moving = false;
};

}
