#pragma once
// TWyvFrame: a skinned child window; the image button built on it is in WyvButton.h.
#include "skinwin/SkinnedSurface.h"
#include "skinwin/UZFrame.h"

namespace fab {

extern template class TSkinnedSurface<TZFrame>;

class TWyvFrame : public TSkinnedSurface<TZFrame> {
public:
    TWyvFrame();

protected:
    TSkinLayout SkinLayout() const override;
};

}
