#include "engine/UWebToWX.h"

#include "engine/Action.h"
#include "engine/Fabrikor.h"
#include "engine/TextCuts.h"
#include "platform/PlainText.h"

namespace fab {

TScriptCommand SplitScriptCommand(const std::string& text)
{
    TScriptCommand result;
    const size_t comma = text.find(',');
    const std::string_view afterComma = std::string_view(text).substr(comma == std::string::npos ? 0 : comma + 1);
    const std::string rest(FirstCharacters(afterComma, MaxScriptCommandLength));
    if (comma != std::string::npos)
        result.Target = Trimmed(text.substr(0, comma), ControlsAndBlanks);
    const size_t second = rest.find(',');
    if (second == std::string::npos) {
        result.Command = Trimmed(rest, ControlsAndBlanks);
        return result;
    }
    result.Command = Trimmed(rest.substr(0, second), ControlsAndBlanks);
    result.Parameter = Trimmed(rest.substr(second + 1), ControlsAndBlanks);
    return result;
}

void TWebToWX::SetAskingPage(bool fromTopDocument, bool localPage)
{
    m_fromTopDocument = fromTopDocument;
    m_localPage = localPage;
    // The flags hold until the next call, so a change of asking page needs a new one.
    m_known = true;
}

bool TWebToWX::PageIsTrusted() const
{
    return m_known && m_fromTopDocument && m_localPage;
}

void TWebToWX::WX2Command(const std::string& kValue)
{
    const TScriptCommand parts = SplitScriptCommand(kValue);
    TXAction action(m_main);
    action.Target = parts.Target;
    action.Command = parts.Command;
    action.Parameter = parts.Parameter;
    TExecution execution;
    execution.Restricted = !PageIsTrusted();
    action.Execute(execution);
}

std::string TWebToWX::WX2GetValue(const std::string& origin)
{
    TXAction action(m_main);
    return action.ExpandVariables(origin);
}

}
