#include "engine/Action.h"

#include "engine/ActionList.h"
#include "engine/Behaviour.h"
#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "platform/CallbackGuard.h"

#include <glib.h>

#include <array>
#include <string_view>

namespace fab {

namespace {

// What a restricted execution refuses for one command word.
enum class TGuard {
    Open,           // runs in every execution
    Refused,        // does nothing when restricted
    ScriptInP,      // does nothing when restricted and P is a script address
    ScriptInText,   // does nothing when restricted and the element's text is a script address
    ScriptAtHome,   // does nothing when restricted and the stored start page is a script address
    ScriptAtSearch, // does nothing when restricted and the stored search page is a script address
};

// One built-in command word of an element kind: either a plain operation or one that takes P.
template<typename E>
struct TWord {
    std::string_view Word;
    void (E::*Plain)() = nullptr;
    void (E::*WithP)(const std::string&) = nullptr;
    TGuard Guard = TGuard::Open;
};

template<typename E>
constexpr TWord<E> Plain(std::string_view word, void (E::*op)(), TGuard guard = TGuard::Open)
{
    return TWord<E>{word, op, nullptr, guard};
}

template<typename E>
constexpr TWord<E> WithP(std::string_view word, void (E::*op)(const std::string&), TGuard guard = TGuard::Open)
{
    return TWord<E>{word, nullptr, op, guard};
}

using D = TXMainDialog;
const std::array DialogWords{
    WithP<D>("Change State", &D::ChangeState),
    WithP<D>("Exec Program", &D::ExecProgram, TGuard::Refused),
    Plain<D>("Exit", &D::CloseMain),
    Plain<D>("Maximize", &D::ToggleMaximize),
    Plain<D>("Minimize", &D::Minimize),
    Plain<D>("Move", &D::StartMove),
    Plain<D>("Resize", &D::StartResize),
    WithP<D>("Set State", &D::SetState),
    Plain<D>("Show Addressbook", &D::ShowAddressBook),
    Plain<D>("Show Calendar", &D::ShowCalendar),
    Plain<D>("Show Internet Call", &D::ShowInternetCall),
    Plain<D>("Show Mail Client", &D::ShowMailClient),
    Plain<D>("Show News Client", &D::ShowNewsClient),
};

using M = TXMainWeb;
const std::array MainWebWords{
    Plain<M>("Add to Favorites", &M::AddToFavorites),
    Plain<M>("Back", &M::GoBack),
    Plain<M>("Cancel", &M::Stop),
    Plain<M>("Copy", &M::Copy),
    WithP<M>("Exec JavaScript", &M::ExecJavaScript, TGuard::Refused),
    Plain<M>("Favorites", &M::ToggleFavorites),
    Plain<M>("Find", &M::Find),
    Plain<M>("Forward", &M::GoForward),
    Plain<M>("Homepage", &M::GoHome, TGuard::ScriptAtHome),
    WithP<M>("Navigate Local", &M::NavigateLocal, TGuard::ScriptInP),
    WithP<M>("Navigate Silent", &M::NavigateSilent, TGuard::ScriptInP),
    WithP<M>("Navigate to Target", &M::NavigateToTarget, TGuard::ScriptInP),
    Plain<M>("Open", &M::OpenFile),
    Plain<M>("Options", &M::ShowOptions),
    Plain<M>("Organize Favorites", &M::OrganizeFavorites),
    Plain<M>("Page Setup", &M::PageSetup),
    Plain<M>("Print", &M::Print),
    Plain<M>("Print Setup", &M::PrintSetup),
    Plain<M>("Properties", &M::ShowProperties),
    Plain<M>("Refresh", &M::Refresh),
    Plain<M>("Search", &M::GoSearch, TGuard::ScriptAtSearch),
    Plain<M>("Select all", &M::SelectAll),
    Plain<M>("Save as", &M::SaveAs),
    WithP<M>("Zoom", &M::Zoom),
};

using W = TXToolWeb;
const std::array ToolWebWords{
    Plain<W>("Back", &W::GoBack),
    Plain<W>("Cancel", &W::Stop),
    WithP<W>("Exec JavaScript", &W::ExecJavaScript, TGuard::Refused),
    Plain<W>("Forward", &W::GoForward),
    Plain<W>("Homepage", &W::GoHome, TGuard::ScriptAtHome),
    WithP<W>("Navigate Local", &W::NavigateLocal, TGuard::ScriptInP),
    WithP<W>("Navigate to Target", &W::NavigateToTarget, TGuard::ScriptInP),
    Plain<W>("Open", &W::OpenFile),
    Plain<W>("Print", &W::Print),
    Plain<W>("Refresh", &W::Refresh),
    Plain<W>("Save as", &W::SaveAs),
};

using P = TXPanel;
const std::array PanelWords{
    Plain<P>("Move", &P::StartMove),
    Plain<P>("Show", &P::ShowPanel),
    Plain<P>("Hide", &P::HidePanel),
};

using E = TXEdit;
const std::array EditWords{
    Plain<E>("Navigate", &E::NavigateCommand, TGuard::ScriptInText),
    WithP<E>("Set Text", &E::SetTextCommand),
};

// "Homepage" and "Search" go to stored addresses, which run in the page shown when they are
// scripts; only the web views have them.
template<typename Element>
std::string StoredAddress(const Element& element, TGuard guard)
{
    if constexpr (requires { element.SearchAddress(); }) {
        if (guard == TGuard::ScriptAtSearch)
            return element.SearchAddress();
    }
    if constexpr (requires { element.HomeAddress(); }) {
        if (guard == TGuard::ScriptAtHome)
            return element.HomeAddress();
    }
    return {};
}

template<typename Element>
bool Refuses(TGuard guard, Element& element, const std::string* p, const TExecution& execution)
{
    if (!execution.Restricted)
        return false;
    switch (guard) {
    case TGuard::Open:
        return false;
    case TGuard::Refused:
        return true;
    case TGuard::ScriptInP:
        return p && IsScriptAddress(*p);
    case TGuard::ScriptInText:
        return IsScriptAddress(element.TextValue());
    case TGuard::ScriptAtHome:
    case TGuard::ScriptAtSearch:
        return IsScriptAddress(StoredAddress(element, guard));
    }
    return true;
}

// Carries out the word of the table that equals the command exactly; false when none does.
template<typename Element, size_t N>
bool RunWord(TXAction& action, Element& element, const std::array<TWord<Element>, N>& words,
             const TExecution& execution)
{
    for (const TWord<Element>& word : words) {
        if (action.Command != word.Word)
            continue;
        if (word.Plain) {
            if (!Refuses(word.Guard, element, nullptr, execution))
                (element.*word.Plain)();
            return true;
        }
        // A refused word never needs its parameter, so it is not even expanded.
        if (word.Guard == TGuard::Refused && execution.Restricted)
            return true;
        const std::string p = action.ExpandParameter();
        if (!Refuses(word.Guard, element, &p, execution))
            (element.*word.WithP)(p);
        return true;
    }
    return false;
}

template<typename Element>
bool RunWordOn(TXAction& action, TXWyv* found, const auto& words, const TExecution& execution)
{
    auto* element = dynamic_cast<Element*>(found);
    return element && RunWord(action, *element, words, execution);
}

bool IsBlankOrControl(unsigned char c)
{
    return c <= 0x20;
}

bool IsTabOrLineBreak(char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

// Compares the start of the address with a lower-case scheme, ignoring ASCII case and the
// tabs and line breaks that URL parsers drop.
bool StartsWithScheme(std::string_view address, std::string_view scheme)
{
    size_t matched = 0;
    for (char c : address) {
        if (matched == scheme.size())
            break;
        if (IsTabOrLineBreak(c))
            continue;
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != scheme[matched])
            return false;
        ++matched;
    }
    return matched == scheme.size();
}

}

bool IsScriptAddress(const std::string& address)
{
    std::string_view rest(address);
    while (!rest.empty() && IsBlankOrControl(static_cast<unsigned char>(rest.front())))
        rest.remove_prefix(1);
    return StartsWithScheme(rest, "javascript:") || StartsWithScheme(rest, "vbscript:");
}

void TXAction::ApplyKey(const std::string& line, int)
{
    const std::string key = NameOf(line);
    if (key == "Target")
        Target = ValueOf(line);
    else if (key == "Command")
        Command = ValueOf(line);
    else if (key == "Parameter")
        Parameter = ValueOf(line);
}

void TXAction::Execute(const TExecution& execution)
{
    // An action is a user's command: whatever fails inside it ends only this command.
    try {
        TCommandScope scope;
        if (scope.Budget().TakeAction())
            Dispatch(execution);
    } catch (...) {
        // Formatted into a buffer of its own: nothing here may throw again.
        char where[256];
        g_snprintf(where, sizeof where, "Action %s, %s", Target.c_str(), Command.c_str());
        LogDroppedError(where);
    }
}

void TXAction::Dispatch(const TExecution& execution)
{
    if (Target.empty())
        return;
    if (RunBehaviourCall(execution))
        return;
    TWXFabrikor& main = GetMainForm();
    if (Target == "Main Dialog" && main.MainDialog && RunWord(*this, *main.MainDialog, DialogWords, execution))
        return;
    if (Target == "Main Web" && main.MainWeb && RunWord(*this, *main.MainWeb, MainWebWords, execution))
        return;
    TXWyv* found = main.FindObject(Target);
    if (RunWordOn<TXToolWeb>(*this, found, ToolWebWords, execution))
        return;
    if (RunWordOn<TXPanel>(*this, found, PanelWords, execution))
        return;
    RunWordOn<TXEdit>(*this, found, EditWords, execution);
}

bool TXAction::RunBehaviourCall(const TExecution& execution)
{
    auto* control = dynamic_cast<TXControl*>(GetMainForm().FindObject(Target));
    if (!control || !control->Behaviour)
        return false;
    TXActionList* list = control->Behaviour->FindActionList(Command);
    if (!list)
        return false;
    list->Run(ExpandParameter(), execution);
    return true;
}

std::string TXAction::ExpandParameter()
{
    TCommandScope scope;
    std::string p = ExpandVariables(Parameter);
    if (scope.Budget().Spent())
        throw ECommandBudgetSpent();
    return p;
}

}
