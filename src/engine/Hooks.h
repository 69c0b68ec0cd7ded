#pragma once
// Hooks: actions tied to what a web view reports (an address about to open, a title, a status text).
#include "engine/Action.h"

#include <string>
#include <utility>
#include <vector>

namespace fab {

class TXHookAction : public TXAction {
public:
    using TXAction::TXAction;
    void ApplyKey(const std::string& line, int mode) override;

    bool Fuzzy = false;
    bool Cancel = false;
    std::string Source;
};

// The events a hook can listen to.
enum class THookEvent { Url, Title, Status };

class TXHooks : public TXWyv {
public:
    using TXWyv::TXWyv;
    // Appends the hooks of one "Hooks" block; lists only grow.
    void ReadBlock(const TLines& lines, size_t& index, int mode) override;
    void ApplyKey(const std::string& line, int mode) override;

    TXHookAction* GetAction(size_t index) const;
    size_t Count() const { return Patterns.size(); }
    const std::string& GetPattern(size_t index) const;

    // The web views' event handlers call these. Every matching hook fires, in list order,
    // unrestricted. An address event returns its cancel answer: the one it received, or the
    // Cancel of the last hook that fired. A status event returns true when a hook that fired
    // asked for silence, so that the status labels keep their text.
    bool RunUrlHooks(const std::string& url, bool cancel = false);
    void RunTitleHooks(const std::string& title);
    bool RunStatusHooks(const std::string& status);

    // Pattern -> hook action (owned by the main window), in reading order.
    std::vector<std::pair<std::string, TXHookAction*>> Patterns;

private:
    struct TOutcome {
        bool Cancel;
        bool Silent;
    };
    TOutcome Run(THookEvent event, const std::string& text, bool cancel);
};

// Whether a hook of this Source listens to the event; compared case included.
bool HookSelects(const std::string& source, THookEvent event);
// The pattern test: the pattern occurs in the text (Fuzzy, never for an empty pattern) or
// equals it.
bool HookMatches(const std::string& pattern, bool fuzzy, const std::string& text);

}
