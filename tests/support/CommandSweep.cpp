/*
 * Loads a description into a recording main object and then drives what it created: behaviour
 * lists, button actions, built-in words and web view hooks. RunEveryCommand walks the named
 * elements and hands each one to CallLists or FireHooks according to its dynamic type. One call
 * counter is shared by all elements, so a large description cannot make the sweep grow without
 * limit. The result only tells whether the parameter stacks were empty after the list calls.
 */
#include "support/CommandSweep.h"

#include "engine/ActionList.h"
#include "engine/Behaviour.h"
#include "engine/Description.h"
#include "engine/Hooks.h"

#include <string>
#include <vector>

namespace fab::test {

namespace {

// Bounds that keep one sweep quick; the code under test has its own bounds beyond these.
constexpr size_t MaxCalls = 64;
constexpr size_t MaxPatternTexts = 16;

const char* const Words[] = {"Back", "Exec Program", "Exec JavaScript", "Navigate Silent", "Navigate Local",
                             "Set Text", "Navigate", "Show", "Zoom", "Set State"};

bool CallLists(TRecordingMain& main, const std::string& target, TXControl& control, size_t& calls)
{
    bool stacksEmpty = true;
    // A copy, so an action that changes the behaviour's own Lists does not disturb this loop.
    const auto lists = control.Behaviour->Lists;
    for (const auto& [name, list] : lists) {
        if (++calls > MaxCalls)
            break;
        // The parameters mix a plain value, a parameter placeholder, a script address, an empty
        // item and a reference to the element's own text. For an element named Box the last one is
        // "<_Box.text_>".
        TXAction& action = main.MakeAction(target, name, "a,<_param0_>,javascript:x,,<_" + target + ".text_>");
        action.Execute();
        action.Execute(TExecution{.Restricted = true});
        stacksEmpty = stacksEmpty && list->Params.empty();
        // The log only shows what ran; dropping it keeps a long sweep's memory that of the program.
        main.TakeLog();
    }
    return stacksEmpty;
}

void FireHooks(TRecordingMain& main, TXHooks* hooks)
{
    if (!hooks)
        return;
    std::vector<std::string> texts{"", "http://127.0.0.1/", "about:blank", "javascript:void(0)"};
    // The hooks' own patterns serve as texts too, after the four fixed ones, so one call tries at
    // most 20 texts.
    for (size_t i = 0; i < hooks->Count() && i < MaxPatternTexts; ++i)
        texts.push_back(hooks->GetPattern(i));
    for (const std::string& text : texts) {
        hooks->RunUrlHooks(text, false);
        hooks->RunUrlHooks(text, true);
        hooks->RunTitleHooks(text);
        hooks->RunStatusHooks(text);
        main.TakeLog();
    }
}

}

bool RunEveryCommand(TRecordingMain& main, std::string_view description)
{
    try {
        main.Main->LoadLines(SplitDescriptionLines(std::string(description)));
    } catch (const EDescriptionError&) {
        // The elements read before the error stay, and their commands still run.
    }

    bool stacksEmpty = true;
    // Also a copy, since the commands run below may add or remove elements.
    const auto elements = main.Main->Elements.Entries();
    size_t calls = 0;
    for (const auto& [name, element] : elements) {
        // CallLists stands left of the && so that it still runs after an earlier element has
        // already made the result false.
        if (auto* control = dynamic_cast<TXControl*>(element))
            stacksEmpty = CallLists(main, name, *control, calls) && stacksEmpty;
        if (auto* button = dynamic_cast<TXButton*>(element); button && button->Action)
            button->Action->Execute();
        if (auto* toolWeb = dynamic_cast<TXToolWeb*>(element))
            FireHooks(main, toolWeb->Hooks);
        // Checked once per element, not per word, so the total can pass the limit: starting at 60,
        // the ten words bring it to 70.
        if (calls < MaxCalls) {
            for (const char* word : Words) {
                main.MakeAction(name, word, "<_" + name + ".url_>,1").Execute(TExecution{.Restricted = true});
                ++calls;
            }
        }
        main.TakeLog();
    }
    // The main web view is reached through its own pointer, which may be null; FireHooks then does
    // nothing.
    FireHooks(main, main.Main->MainWeb ? main.Main->MainWeb->Hooks : nullptr);
    return stacksEmpty;
}

}
