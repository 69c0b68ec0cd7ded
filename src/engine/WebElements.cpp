#include "engine/Elements.h"

#include "engine/Fabrikor.h"
#include "engine/Hooks.h"

#include <memory>

namespace fab {

TXMainWeb::TXMainWeb(TWXFabrikor& owner)
    : TXControl(owner)
{
    Hooks = &owner.Own(std::make_unique<TXHooks>(owner));
}

void TXMainWeb::ReadBlock(const TLines& lines, size_t& index, int mode)
{
    ++index;
    while (LineAt(lines, index) != "end") {
        if (lines[index] == "Object=Hooks")
            Hooks->ReadBlock(lines, index, mode);
        else if (!ReadBehaviourBlock(lines, index, mode))
            ApplyKey(lines[index], mode);
        ++index;
    }
}

void TXMainWeb::ApplyKey(const std::string&, int)
{
}

std::string TXMainWeb::UrlValue()
{
    return {};
}

void TXMainWeb::AddToFavorites()
{
}

void TXMainWeb::GoBack()
{
}

void TXMainWeb::Stop()
{
}

void TXMainWeb::Copy()
{
}

void TXMainWeb::ExecJavaScript(const std::string&)
{
}

void TXMainWeb::ToggleFavorites()
{
}

void TXMainWeb::Find()
{
}

void TXMainWeb::GoForward()
{
}

void TXMainWeb::GoHome()
{
}

void TXMainWeb::NavigateLocal(const std::string&)
{
}

void TXMainWeb::NavigateSilent(const std::string&)
{
}

void TXMainWeb::NavigateToTarget(const std::string&)
{
}

void TXMainWeb::OpenFile()
{
}

void TXMainWeb::ShowOptions()
{
}

void TXMainWeb::OrganizeFavorites()
{
}

void TXMainWeb::PageSetup()
{
}

void TXMainWeb::Print()
{
}

void TXMainWeb::PrintSetup()
{
}

void TXMainWeb::ShowProperties()
{
}

void TXMainWeb::Refresh()
{
}

void TXMainWeb::GoSearch()
{
}

void TXMainWeb::SelectAll()
{
}

void TXMainWeb::SaveAs()
{
}

void TXMainWeb::Zoom(const std::string&)
{
}

TXToolWeb::TXToolWeb(TWXFabrikor& owner)
    : TXControl(owner)
{
    Hooks = &owner.Own(std::make_unique<TXHooks>(owner));
}

void TXToolWeb::ReadBlock(const TLines& lines, size_t& index, int mode)
{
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
