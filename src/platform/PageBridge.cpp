#include "platform/PageBridge.h"

#include "platform/CallbackGuard.h"


namespace fab {

// Calls still waiting are answered: nothing of their view is left to give them rights.
TPageBridge::~TPageBridge()
{
    if (m_expirySource)
        g_source_remove(m_expirySource);
    if (m_readySource)
        g_source_remove(m_readySource);
    auto waiting = std::move(m_waiting);
    auto ready = std::move(m_ready);
    for (auto& call : waiting)
        call.Answer(TCallerRights::None);
    for (auto& [answer, rights] : ready)
        answer(TCallerRights::None);
}

void TPageBridge::Commit(const std::string& address, bool local)
{
    ++m_commit;
    m_address = address;
    m_local = local;
    m_commitMet = false;
    if (m_main && m_main->Commit == 0 && !address.empty() && m_main->Address == address) {
        m_main->Commit = m_commit;
        m_commitMet = true;
    }
    AnswerWaiting(false);
}

void TPageBridge::Announce(const void* process, guint64 serial, const std::string& address)
{
    m_main = TMainDocument{process, serial, address, 0};
    if (m_commit != 0 && !m_commitMet && !address.empty() && m_address == address) {
        m_main->Commit = m_commit;
        m_commitMet = true;
    }
    AnswerWaiting(false);
}

void TPageBridge::Forget(const void* process)
{
    if (m_main && m_main->Process == process)
        m_main.reset();
    AnswerWaiting(false);
}

std::optional<TCallerRights> TPageBridge::RightsOf(const TBridgeCaller& caller) const
{
    if (!caller.Current)
        return TCallerRights::None;
    if (!caller.MainFrame)
        return TCallerRights::Frame;
    if (!m_main || m_main->Process != caller.Process || m_main->Serial != caller.Serial)
        return TCallerRights::None;
    // A window's first, empty document has no address and never commits.
    if (m_main->Commit == 0)
        return m_main->Address.empty() ? std::optional(TCallerRights::None) : std::nullopt;
    return m_main->Commit == m_commit ? TCallerRights::TopDocument : TCallerRights::None;
}

void TPageBridge::WhenKnown(const TBridgeCaller& caller, std::function<void(TCallerRights)> answer)
{
    if (const auto rights = RightsOf(caller)) {
        answer(*rights);
        return;
    }
    m_waiting.push_back({caller, std::move(answer), g_get_monotonic_time() + gint64(kCommitWaitMs) * 1000});
    ScheduleExpiry();
}

// The answers run from the main loop, never inside the WebKit signal that brought the commit:
// an answer runs the page's command, which may change the view or end it.
void TPageBridge::AnswerWaiting(bool expired)
{
    const gint64 now = g_get_monotonic_time();
    std::erase_if(m_waiting, [&](TWaitingCall& call) {
        std::optional<TCallerRights> rights = RightsOf(call.Caller);
        if (!rights && expired && call.Deadline <= now)
            rights = TCallerRights::None;
        if (rights)
            m_ready.emplace_back(std::move(call.Answer), *rights);
        return rights.has_value();
    });
    if (m_waiting.empty() && m_expirySource && !expired) {
        g_source_remove(m_expirySource);
        m_expirySource = 0;
    }
    if (!m_ready.empty() && !m_readySource)
        m_readySource = g_idle_add_full(G_PRIORITY_HIGH_IDLE, on_idle_answer, this, nullptr);
}

// An answer may end this bridge (a page's "Close"): the answers are taken out first and run
// without it.
gboolean TPageBridge::on_idle_answer(gpointer self)
{
    auto* bridge = static_cast<TPageBridge*>(self);
    bridge->m_readySource = 0;
    auto ready = std::move(bridge->m_ready);
    bridge->m_ready.clear();
    for (auto& entry : ready)
        Guarded("TPageBridge::on_idle_answer", [&] { entry.first(entry.second); });
    return G_SOURCE_REMOVE;
}

void TPageBridge::ScheduleExpiry()
{
    if (!m_expirySource)
        m_expirySource = g_timeout_add_full(G_PRIORITY_LOW, kCommitWaitMs / 5, on_timeout_expire, this, nullptr);
}

// Low priority: a commit that is already on its way is taken before a call gives up on it.
gboolean TPageBridge::on_timeout_expire(gpointer self)
{
    auto* bridge = static_cast<TPageBridge*>(self);
    Guarded("TPageBridge::on_timeout_expire", [&] { bridge->AnswerWaiting(true); });
    if (!bridge->m_waiting.empty())
        return G_SOURCE_CONTINUE;
    bridge->m_expirySource = 0;
    return G_SOURCE_REMOVE;
}

}
