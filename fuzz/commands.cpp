// Reads arbitrary bytes as a project description whose elements record their commands, then
// runs every command it can reach: the lists of every named element's behaviour, restricted
// and not, the actions of named buttons, and the hooks of every web view with a few texts.
#include "engine/Action.h"
#include "engine/ActionList.h"
#include "engine/Behaviour.h"
#include "engine/Description.h"
#include "engine/Elements.h"
#include "engine/Fabrikor.h"
#include "engine/Hooks.h"
#include "support/RecordingElements.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Bounds that keep one run quick; the code under test has its own bounds beyond these.
constexpr size_t MaxInput = 16 * 1024;
constexpr size_t MaxCalls = 64;
constexpr size_t MaxPatternTexts = 16;

const char* const Words[] = {"Back", "Exec Program", "Exec JavaScript", "Navigate Silent", "Navigate Local",
                             "Set Text", "Navigate", "Show", "Zoom", "Set State"};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void CallLists(fab::test::TRecordingMain& main, const std::string& target, fab::TXControl& control, size_t& calls)
{
    const auto lists = control.Behaviour->Lists;
    for (const auto& [name, list] : lists) {
        if (++calls > MaxCalls)
            return;
        fab::TXAction& action = main.MakeAction(target, name, "a,<_param0_>,javascript:x,,<_" + target + ".text_>");
        action.Execute();
        action.Execute(fab::TExecution{.Restricted = true});
        Check(list->Params.empty());
    }
}

void FireHooks(fab::TXHooks* hooks)
{
    if (!hooks)
        return;
    std::vector<std::string> texts{"", "http://127.0.0.1/", "about:blank", "javascript:void(0)"};
    for (size_t i = 0; i < hooks->Count() && i < MaxPatternTexts; ++i)
        texts.push_back(hooks->GetPattern(i));
    for (const std::string& text : texts) {
        hooks->RunUrlHooks(text, false);
        hooks->RunUrlHooks(text, true);
        hooks->RunTitleHooks(text);
        hooks->RunStatusHooks(text);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > MaxInput)
        return 0;
    fab::test::TRecordingMain main;
    try {
        main.Main->LoadLines(fab::SplitDescriptionLines(std::string(reinterpret_cast<const char*>(data), size)));
    } catch (const fab::EDescriptionError&) {
        // The elements read before the error stay, and their commands still run.
    }

    const auto elements = main.Main->Elements.Entries();
    size_t calls = 0;
    for (const auto& [name, element] : elements) {
        if (auto* control = dynamic_cast<fab::TXControl*>(element))
            CallLists(main, name, *control, calls);
        if (auto* button = dynamic_cast<fab::TXButton*>(element); button && button->Action)
            button->Action->Execute();
        if (auto* toolWeb = dynamic_cast<fab::TXToolWeb*>(element))
            FireHooks(toolWeb->Hooks);
        if (calls < MaxCalls) {
            for (const char* word : Words) {
                main.MakeAction(name, word, "<_" + name + ".url_>,1").Execute(fab::TExecution{.Restricted = true});
                ++calls;
            }
        }
    }
    FireHooks(main.Main->MainWeb ? main.Main->MainWeb->Hooks : nullptr);
    return 0;
}
