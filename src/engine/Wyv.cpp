/*
 * Reads description blocks line by line for the elements. Each reader starts on the opening line
 * and stops on the matching "end", handing nested blocks to their own readers and other lines to
 * the virtual ApplyKey, so derived kinds add keys without a loop of their own.
 */
#include "engine/Wyv.h"

#include "engine/Behaviour.h"
#include "engine/Expansion.h"
#include "engine/Fabrikor.h"
#include "engine/Hooks.h"

#include <memory>

namespace fab {

void TXWyv::ReadBlock(const TLines& lines, size_t& index, int mode)
{
    ++index;
    while (LineAt(lines, index) != "end") {
        ApplyKey(lines[index], mode);
        ++index;
    }
}

void TXWyv::ApplyKey(const std::string&, int)
{
}

std::string TXWyv::ExpandVariables(const std::string& text)
{
    return ExpandTokens(GetMainForm(), text);
}

const std::string& TXWyv::LineAt(const TLines& lines, size_t index)
{
    // The loops call this before indexing the lines directly, so a missing "end" raises an error
    // instead of a read past the last line.
    if (index >= lines.size())
        throw EDescriptionError("The description ends inside a block: its \"end\" line is missing after line "
                                + std::to_string(lines.size()));
    return lines[index];
}

TXControl::TXControl(TWXFabrikor& owner)
    : TXWyv(owner)
{
    Behaviour = &owner.Own(std::make_unique<TXBehaviour>(owner, *this));
}

void TXControl::ReadBlock(const TLines& lines, size_t& index, int mode)
{
    ++index;
    while (LineAt(lines, index) != "end") {
        if (!ReadBehaviourBlock(lines, index, mode))
            ApplyKey(lines[index], mode);
        // After a nested block, index rests on that block's "end"; this step keeps it from closing
        // the outer block.
        ++index;
    }
}

void TXControl::ReadWebViewBlock(const TLines& lines, size_t& index, int mode, TXHooks& hooks)
{
    ++index;
    while (LineAt(lines, index) != "end") {
        if (lines[index] == "Object=Hooks")
            hooks.ReadBlock(lines, index, mode);
        else if (!ReadBehaviourBlock(lines, index, mode))
            ApplyKey(lines[index], mode);
        ++index;
    }
}

bool TXControl::ReadBehaviourBlock(const TLines& lines, size_t& index, int mode)
{
    if (lines[index] != "Object=Behaviour")
        return false;
    Behaviour->ReadBlock(lines, index, mode);
    return true;
}

bool TXControl::ApplyNameKey(const std::string& line, int mode)
{
    // False tells the caller to try its own keys.
    if (NameOf(line) != "Name")
        return false;
    // A state replays its lines against elements that already have their names.
    if (mode == ModeLoad) {
        ElementName = ValueOf(line);
        GetMainForm().Elements.Add(ElementName, this);
    }
    return true;
}

}
