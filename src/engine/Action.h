#pragma once
// The one sentence of the command language: a target, a command word and a parameter.
#include "engine/Wyv.h"

#include <string>

namespace fab {

// Action lists nest at most this deep; a deeper call does nothing.
inline constexpr int MaxListDepth = 64;
// One outermost command runs at most this many actions in all, those of its lists and of the
// hooks that fire before it returns included; the further ones do nothing. Without it a list
// that calls itself twice would run 2^64 actions within the depth bound.
inline constexpr int MaxActionsPerCommand = 10000;

// How one execution runs: restricted for a page outside the base folder, and how deep in
// nested action lists it is.
struct TExecution {
    bool Restricted = false;
    int Depth = 0;
};

class TXAction : public TXWyv {
public:
    using TXWyv::TXWyv;
    void ApplyKey(const std::string& line, int mode) override;

    // Runs the command; never lets an error out.
    void Execute(const TExecution& execution = {});

    std::string Target;
    std::string Command;
    std::string Parameter;

private:
    void Dispatch(const TExecution& execution);
    bool RunBehaviourCall(const TExecution& execution);
};

// True when an address, after leading blanks and controls, names the "javascript:" or
// "vbscript:" scheme in any case (tabs and line breaks inside the scheme are ignored, as
// browsers ignore them).
bool IsScriptAddress(const std::string& address);

}
