#include "engine/Hooks.h"

#include "engine/Fabrikor.h"

#include <memory>

namespace fab {

namespace {

// Hook actions may raise further events before they return (a navigation, a new title).
// Events nested deeper than this run no hooks, so that a hook that keeps raising its own
// event cannot exhaust the stack.
constexpr int MaxHookNesting = 64;
int g_hookNesting = 0;

class THookNesting {
public:
    THookNesting() { ++g_hookNesting; }
    ~THookNesting() { --g_hookNesting; }
    THookNesting(const THookNesting&) = delete;
    THookNesting& operator=(const THookNesting&) = delete;
};

}

void TXHookAction::ApplyKey(const std::string& line, int mode)
{
    TXAction::ApplyKey(line, mode);
    const std::string key = NameOf(line);
    if (key == "Fuzzy")
        Fuzzy = StrToBool(ValueOf(line));
    else if (key == "Cancel")
        Cancel = StrToBool(ValueOf(line));
    else if (key == "Source")
        Source = ValueOf(line);
}

void TXHooks::ReadBlock(const TLines& lines, size_t& index, int mode)
{
    ++index;
    while (LineAt(lines, index) != "end") {
        const std::string& line = LineAt(lines, index);
        if (NameOf(line) == "Hook") {
            TXHookAction& action = GetMainForm().Own(std::make_unique<TXHookAction>(GetMainForm()));
            Patterns.emplace_back(ValueOf(line), &action);
            ++index;
            // The element base's reading steps over the line after "Hook" unread.
            action.ReadBlock(lines, index, mode);
        }
        ++index;
    }
}

void TXHooks::ApplyKey(const std::string&, int)
{
}

TXHookAction* TXHooks::GetAction(size_t index) const
{
    return Patterns.at(index).second;
}

const std::string& TXHooks::GetPattern(size_t index) const
{
    return Patterns.at(index).first;
}

bool HookSelects(const std::string& source, THookEvent event)
{
    switch (event) {
    case THookEvent::Url:
        return source.starts_with("URL");
    case THookEvent::Title:
        return source == "Title Change";
    case THookEvent::Status:
        return source.find("Status") != std::string::npos;
    }
    return false;
}

bool HookMatches(const std::string& pattern, bool fuzzy, const std::string& text)
{
    if (fuzzy)
        return !pattern.empty() && text.find(pattern) != std::string::npos;
    return pattern == text;
}

TXHooks::TOutcome TXHooks::Run(THookEvent event, const std::string& text, bool cancel)
{
    TOutcome outcome{cancel, false};
    if (g_hookNesting >= MaxHookNesting)
        return outcome;
    THookNesting nesting;
    // Hooks that a fired action appends (a state with a "Hooks" block) wait for the next event.
    const size_t count = Patterns.size();
    for (size_t i = 0; i < count; ++i) {
        TXHookAction* action = Patterns[i].second;
        if (!HookSelects(action->Source, event) || !HookMatches(Patterns[i].first, action->Fuzzy, text))
            continue;
        // Hooks answer to the browser, not to the page that may be running a command meanwhile.
        action->Execute(TExecution{});
        if (event == THookEvent::Url)
            outcome.Cancel = action->Cancel;
        if (event == THookEvent::Status && action->Source.find("Silent") != std::string::npos)
            outcome.Silent = true;
    }
    return outcome;
}

bool TXHooks::RunUrlHooks(const std::string& url, bool cancel)
{
    return Run(THookEvent::Url, url, cancel).Cancel;
}

void TXHooks::RunTitleHooks(const std::string& title)
{
    Run(THookEvent::Title, title, false);
}

bool TXHooks::RunStatusHooks(const std::string& status)
{
    return Run(THookEvent::Status, status, false).Silent;
}

}
