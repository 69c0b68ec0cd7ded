/*
 * Counts what one outermost command spends against fixed bounds and lets nested commands draw on
 * the same count. The first scope creates the budget, inner scopes find it through a global
 * pointer, and the owning scope clears that pointer when it ends.
 */
#include "engine/CommandBudget.h"

namespace fab {

namespace {

// The budget of the outermost command under way; commands run on the user-interface thread only.
TCommandBudget* g_current = nullptr;

}

bool TCommandBudget::TakeAction()
{
    if (m_spent || m_actions >= MaxActionsPerCommand) {
        m_spent = true;
        return false;
    }
    ++m_actions;
    return true;
}

bool TCommandBudget::Charge(size_t bytes)
{
    return Spend(m_work, MaxCommandWork, bytes);
}

bool TCommandBudget::Hold(size_t bytes)
{
    return Spend(m_held, MaxCommandHeldBytes, bytes);
}

bool TCommandBudget::Spend(size_t& used, size_t bound, size_t bytes)
{
    // The subtraction cannot wrap, since used never exceeds bound; testing used + bytes instead
    // could overflow and accept a huge request.
    if (m_spent || bytes > bound - used) {
        m_spent = true;
        return false;
    }
    used += bytes;
    return true;
}

bool THeldBytes::Resize(size_t bytes)
{
    if (bytes <= m_bytes) {
        m_budget.Release(m_bytes - bytes);
        m_bytes = bytes;
        return !m_budget.Spent();
    }
    if (!m_budget.Hold(bytes - m_bytes))
        return false;
    m_bytes = bytes;
    return true;
}

TCommandScope::TCommandScope()
{
    if (!g_current)
        g_current = &m_own.emplace();
    m_budget = g_current;
}

TCommandScope::~TCommandScope()
{
    if (m_own)
        g_current = nullptr;
}

}
