#pragma once
// Behaviours: tables of named action lists that give a visual element commands of its own.
#include "engine/Action.h"

#include <string>
#include <utility>
#include <vector>

namespace fab {

class TXActionList;

class TXBehaviour : public TXWyv {
public:
    TXBehaviour(TWXFabrikor& owner, TXControl& ownerControl);
    void ReadBlock(const TLines& lines, size_t& index, int mode) override;
    void ApplyKey(const std::string& line, int mode) override;

    // The first list whose name matches without regard to case, or nothing.
    TXActionList* FindActionList(const std::string& name) const;

    TXControl& OwnerControl;
    std::vector<std::pair<std::string, TXActionList*>> Lists;
};

}
