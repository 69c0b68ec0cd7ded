#pragma once
// Hooks: actions tied to what a web view reports (an address about to open, a title, a status text).
#include "engine/Action.h"

#include <string>
#include <utility>
#include <vector>

namespace fab {

class TXHookAction : public TXAction {
public:
    using TXAction::TXAction;
    void ApplyKey(const std::string& line, int mode) override;

    bool Fuzzy = false;
    bool Cancel = false;
    std::string Source;
};

class TXHooks : public TXWyv {
public:
    using TXWyv::TXWyv;
    void ReadBlock(const TLines& lines, size_t& index, int mode) override;
    void ApplyKey(const std::string& line, int mode) override;

    // Pattern -> hook action (owned by the main window), in reading order.
    std::vector<std::pair<std::string, TXHookAction*>> Patterns;
};

}
