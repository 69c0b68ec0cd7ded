/*
 * Gives a web view element that reads its block but has no browser: its name, behaviour and hooks
 * are kept, its commands do nothing and its address is empty.
 */
#include "engine/Elements.h"

#include "engine/Fabrikor.h"
#include "engine/Hooks.h"

#include <memory>

namespace fab {

TXToolWeb::TXToolWeb(TWXFabrikor& owner)
    : TXControl(owner)
{
    Hooks = &owner.Own(std::make_unique<TXHooks>(owner));
}

void TXToolWeb::ReadBlock(const TLines& lines, size_t& index, int mode)
{
    // Steps past the opening line. A nested reader returns on its own "end", so the increment at
    // the loop's foot moves beyond it.
    ++index;
    while (LineAt(lines, index) != "end") {
        if (lines[index] == "Object=Hooks")
            Hooks->ReadBlock(lines, index, mode);
        else if (!ReadBehaviourBlock(lines, index, mode))
            ApplyKey(lines[index], mode);
        ++index;
    }
}

void TXToolWeb::ApplyKey(const std::string& line, int mode)
{
    // The result is dropped because keys other than "Name" have no effect here.
    ApplyNameKey(line, mode);
}

std::string TXToolWeb::UrlValue()
{
    return {};
}

void TXToolWeb::GoBack()
{
}

void TXToolWeb::Stop()
{
}

void TXToolWeb::ExecJavaScript(const std::string&)
{
}

void TXToolWeb::GoForward()
{
}

void TXToolWeb::GoHome()
{
}

void TXToolWeb::NavigateLocal(const std::string&)
{
}

void TXToolWeb::NavigateToTarget(const std::string&)
{
}

void TXToolWeb::OpenFile()
{
}

void TXToolWeb::Print()
{
}

void TXToolWeb::Refresh()
{
}

void TXToolWeb::SaveAs()
{
}

}
