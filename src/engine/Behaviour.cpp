#include "engine/Behaviour.h"

#include "engine/ActionList.h"
#include "engine/Fabrikor.h"

#include <memory>

namespace fab {

TXBehaviour::TXBehaviour(TWXFabrikor& owner, TXControl& ownerControl)
    : TXWyv(owner)
    , OwnerControl(ownerControl)
{
}

void TXBehaviour::ReadBlock(const TLines& lines, size_t& index, int mode)
{
    ++index;
    while (LineAt(lines, index) != "end") {
        const std::string& line = LineAt(lines, index);
        if (NameOf(line) == "ActionList") {
            // Every reading appends, also under a name already held: the first of a name
            // stays the one that runs, and lists are never removed while one may be running.
            TXActionList& list = GetMainForm().Own(std::make_unique<TXActionList>(GetMainForm()));
            Lists.emplace_back(ValueOf(line), &list);
            ++index;
            list.ReadBlock(lines, index, mode);
        }
        ++index;
    }
}

void TXBehaviour::ApplyKey(const std::string&, int)
{
}

TXActionList* TXBehaviour::FindActionList(const std::string& name) const
{
    for (const auto& [listName, list] : Lists) {
        if (SameNameIgnoringCase(listName, name))
            return list;
    }
    return nullptr;
}

}
