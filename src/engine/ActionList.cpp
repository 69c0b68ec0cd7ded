#include "engine/ActionList.h"

#include "engine/Expansion.h"
#include "engine/Fabrikor.h"
#include "engine/TextCuts.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace fab {

namespace {

// The rest of a parameter after a comma is cut to this many characters.
constexpr size_t FieldRestLimit = 1000;

// Keeps the innermost parameter on the stack, its bytes held from the command's budget,
// and removes it when a run ends, however it ends.
class TParamFrame {
public:
    TParamFrame(std::vector<std::string>& params, std::string parameter, TCommandBudget& budget)
        : m_params(params)
        , m_held(budget)
    {
        m_holds = m_held.Resize(parameter.size());
        m_params.push_back(std::move(parameter));
    }
    ~TParamFrame() { m_params.pop_back(); }
    TParamFrame(const TParamFrame&) = delete;
    TParamFrame& operator=(const TParamFrame&) = delete;

    // False when the command's budget could not hold the parameter.
    bool Holds() const { return m_holds; }

private:
    std::vector<std::string>& m_params;
    THeldBytes m_held;
    bool m_holds = false;
};

}

void TXActionList::ReadBlock(const TLines& lines, size_t& index, int mode)
{
    ++index;
    while (LineAt(lines, index) != "end") {
        if (LineAt(lines, index) == "Object=Action")
            AddAction().ReadBlock(lines, index, mode);
        ++index;
    }
}

void TXActionList::ApplyKey(const std::string&, int)
{
}

TXListAction& TXActionList::AddAction()
{
    TXListAction& action = GetMainForm().Own(std::make_unique<TXListAction>(GetMainForm(), *this));
    Actions.push_back(&action);
    return action;
}

TXListAction* TXActionList::GetAction(size_t index) const
{
    return Actions.at(index);
}

void TXActionList::Run(std::string parameter, const TExecution& execution)
{
    // A list that calls itself, directly or through others, would otherwise recurse until
    // the stack ran out.
    if (execution.Depth >= MaxListDepth)
        return;
    TCommandScope scope;
    const TExecution inner{execution.Restricted, execution.Depth + 1};
    TParamFrame frame(Params, std::move(parameter), scope.Budget());
    if (!frame.Holds())
        return;
    const size_t count = Actions.size();
    for (size_t i = 0; i < count && !scope.Budget().Spent(); ++i)
        Actions[i]->Execute(inner);
}

std::string TXActionList::GetParam(int n) const
{
    if (n < 0)
        throw std::out_of_range("List index out of bounds (" + std::to_string(n) + ")");
    if (Params.empty())
        return {};
    TCommandScope scope;
    std::string_view rest(Params.back());
    size_t scanned = 0;
    int field = 0;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view text = comma == std::string_view::npos ? rest : rest.substr(0, comma);
        scanned += text.size() + 1;
        if (field == n)
            return scope.Budget().Charge(scanned + text.size()) ? std::string(text) : std::string();
        rest = comma == std::string_view::npos ? std::string_view() : FirstCharacters(rest.substr(comma + 1), FieldRestLimit);
        ++field;
    }
    scope.Budget().Charge(scanned);
    return {};
}

std::string TXListAction::ExpandVariables(const std::string& text)
{
    return ExpandTokens(GetMainForm(), text, [this](const std::string& name) -> std::optional<std::string> {
        if (AsciiLower(name).starts_with("param"))
            return GetParam(name);
        return std::nullopt;
    });
}

std::string TXListAction::GetParam(const std::string& name) const
{
    // The at most three characters after "param" give the number; whatever follows is ignored.
    const std::string digits = name.size() > 5 ? name.substr(5, 3) : std::string();
    return OwnerList.GetParam(StrToInt(digits));
}

}
