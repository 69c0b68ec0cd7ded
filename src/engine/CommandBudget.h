#pragma once
// What one outermost command may spend: the actions it runs, the bytes its expansions copy
// and scan, and the bytes its list parameters and expansions hold at once. The lists it runs,
// their expansions and the hooks that fire before it returns share the outermost budget.
#include <cstddef>
#include <optional>
#include <stdexcept>

namespace fab {

// One outermost command runs at most this many actions; the further ones do nothing. Without
// it a list that calls itself twice would run 2^64 actions within the depth bound.
inline constexpr int MaxActionsPerCommand = 10000;
// Its expansions copy and scan at most this many bytes in all. Each expansion is bounded on
// its own, but a list that calls itself with a doubling parameter would otherwise repeat a
// full expansion at each of its actions and keep a click busy for minutes.
inline constexpr size_t MaxCommandWork = size_t{16} << 20;
// Its running lists' parameters and its texts under expansion hold at most this many bytes
// at once, room for a few full expansions; nested lists each keep their own parameter.
inline constexpr size_t MaxCommandHeldBytes = size_t{4} << 20;

// The error that ends an action whose command has spent its budget.
class ECommandBudgetSpent : public std::runtime_error {
public:
    ECommandBudgetSpent() : std::runtime_error("The command needs more work or memory than one command may take") { }
};

// Once one bound is passed the budget stays spent: everything further that the command
// asks for is refused, and the command ends like one whose actions failed.
class TCommandBudget {
public:
    // Takes one action; false when the budget is spent.
    bool TakeAction();
    // Counts bytes copied or scanned; false when the budget is, or now becomes, spent.
    bool Charge(size_t bytes);
    bool Spent() const { return m_spent; }
    size_t Held() const { return m_held; }

private:
    friend class THeldBytes;
    bool Hold(size_t bytes);
    void Release(size_t bytes) { m_held -= bytes; }
    bool Spend(size_t& used, size_t bound, size_t bytes);

    int m_actions = 0;
    size_t m_work = 0;
    size_t m_held = 0;
    bool m_spent = false;
};

// Bytes held from the budget for as long as this lives.
class THeldBytes {
public:
    explicit THeldBytes(TCommandBudget& budget) : m_budget(budget) { }
    ~THeldBytes() { m_budget.Release(m_bytes); }
    THeldBytes(const THeldBytes&) = delete;
    THeldBytes& operator=(const THeldBytes&) = delete;

    // Holds this many bytes in place of the earlier amount; false, holding the earlier
    // amount, when the budget is or now becomes spent.
    bool Resize(size_t bytes);

private:
    TCommandBudget& m_budget;
    size_t m_bytes = 0;
};

// Opened by everything that may start a command or an expansion. The outermost scope on the
// user-interface thread owns a fresh budget; the scopes opened while it lives share it.
class TCommandScope {
public:
    TCommandScope();
    ~TCommandScope();
    TCommandScope(const TCommandScope&) = delete;
    TCommandScope& operator=(const TCommandScope&) = delete;

    TCommandBudget& Budget() { return *m_budget; }

private:
    std::optional<TCommandBudget> m_own;
    TCommandBudget* m_budget;
};

}
