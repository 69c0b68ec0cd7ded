#pragma once
// States: named, stored copies of description lines that re-skin and re-arrange, in one
// step, the elements they name. Applying one is TWXFabrikor::ApplyState (State.cpp).
#include "engine/Wyv.h"

#include <optional>
#include <string>
#include <utility>

namespace fab {

class TWyvForm;

class TXState : public TXWyv {
public:
    using TXWyv::TXWyv;
    // On entry the index stands on the name line; the lines up to "endState" are kept.
    void ReadBlock(const TLines& lines, size_t& index, int mode) override;

    TLines Lines;
};

// The window size a request "name,width,height" asks for: both numbers above 0, each
// within its first 1000 characters; nothing for a request without one, or a bad one.
std::optional<std::pair<int, int>> StateRequestSize(const std::string& request);

// What every state does to a skinned window whose element it names, in this order: the
// skin's key colour becomes transparent, the alpha limit 100, the shape that of the alpha.
void ApplyStateShape(TWyvForm& window);

}
