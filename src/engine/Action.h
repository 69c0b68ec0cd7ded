#pragma once
// The one sentence of the command language: a target, a command word and a parameter.
#include "engine/Wyv.h"

#include <string>

namespace fab {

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
};

}
