#pragma once
// The one sentence of the command language: a target, a command word and a parameter.
#include "engine/CommandBudget.h"
#include "engine/Wyv.h"

#include <string>

namespace fab {

// Action lists nest at most this deep; a deeper call does nothing.
inline constexpr int MaxListDepth = 64;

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

    // Runs the command within the budget of the outermost command under way, or a fresh one
    // when it is the outermost; never lets an error out.
    void Execute(const TExecution& execution = {});
    // The parameter expanded for the command that uses it; an expansion that the command's
    // budget cut short is an error, so that the command does not act on a partial text.
    std::string ExpandParameter();

    std::string Target;
    std::string Command;
    std::string Parameter;

private:
    void Dispatch(const TExecution& execution);
    bool RunBehaviourCall(const TExecution& execution);
};

// True when an address, after leading blanks and controls, names the "javascript:" or
// "vbscript:" scheme in any case (tabs and line breaks inside the scheme are ignored, as
// browsers ignore them). Wider than the view's own test of what it runs as a script, since
// what is refused here must cover every form some browser would still read as one.
bool IsScriptAddress(const std::string& address);

}
