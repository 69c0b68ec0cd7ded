#include "engine/ActionList.h"

#include "engine/Expansion.h"
#include "engine/Fabrikor.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace fab {

namespace {

// The rest of a parameter after a comma is cut to this many characters.
constexpr size_t FieldRestLimit = 1000;

// Removes the innermost parameter when a run ends, however it ends.
class TParamFrame {
public:
    TParamFrame(std::vector<std::string>& params, const std::string& parameter) : m_params(params)
    {
        m_params.push_back(parameter);
    }
    ~TParamFrame() { m_params.pop_back(); }
    TParamFrame(const TParamFrame&) = delete;
    TParamFrame& operator=(const TParamFrame&) = delete;

private:
    std::vector<std::string>& m_params;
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

void TXActionList::Run(const std::string& parameter, const TExecution& execution)
{
    // A list that calls itself, directly or through others, would otherwise recurse until
    // the stack ran out.
    if (execution.Depth >= MaxListDepth)
        return;
    const TExecution inner{execution.Restricted, execution.Depth + 1};
    TParamFrame frame(Params, parameter);
    const size_t count = Actions.size();
    for (size_t i = 0; i < count; ++i)
        Actions[i]->Execute(inner);
}

std::string TXActionList::GetParam(int n) const
{
    if (n < 0)
        throw std::out_of_range("List index out of bounds (" + std::to_string(n) + ")");
    if (Params.empty())
        return {};
    std::string_view rest(Params.back());
    int field = 0;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view text = comma == std::string_view::npos ? rest : rest.substr(0, comma);
        if (field == n)
            return std::string(text);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1).substr(0, FieldRestLimit);
        ++field;
    }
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
