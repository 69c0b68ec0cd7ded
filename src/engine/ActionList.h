#pragma once
// Action lists: the named lists of a behaviour, run with a parameter text.
#include "engine/Action.h"

#include <string>
#include <vector>

namespace fab {

class TXListAction;

class TXActionList : public TXWyv {
public:
    using TXWyv::TXWyv;
    void ReadBlock(const TLines& lines, size_t& index, int mode) override;
    void ApplyKey(const std::string& line, int mode) override;

    // A new action of this list, owned by the main window, appended to Actions.
    TXListAction& AddAction();
    TXListAction* GetAction(size_t index) const;

    // Runs the actions in order with the parameter on top of the stack, each under the
    // restriction of the calling execution and one level deeper; a call deeper than
    // MaxListDepth does nothing, and so does the rest of a run whose command has spent its
    // budget (the parameter is held from it while the run lasts).
    void Run(std::string parameter, const TExecution& execution);
    // Piece n, from 0, of the innermost parameter split at commas, each rest after a comma
    // cut to its first 1000 characters; empty past the last. A negative n is an error.
    std::string GetParam(int n) const;

    std::vector<TXListAction*> Actions;
    std::vector<std::string> Params;
};

class TXListAction : public TXAction {
public:
    TXListAction(TWXFabrikor& owner, TXActionList& ownerList) : TXAction(owner), OwnerList(ownerList) { }
    std::string ExpandVariables(const std::string& text) override;
    std::string GetParam(const std::string& name) const;

    TXActionList& OwnerList;
};

}
