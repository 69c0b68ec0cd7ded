#pragma once
// What a view's pages may do through window.external: the document the view committed, its
// verdict, and which document of a web process that is.
//
// The view learns of a commit from WebKit and of the document its main frame holds from the
// channel; the two arrive on different paths, in either order. A main-frame document counts
// as the committed one only once the two have met: same address, the commit not yet taken by
// another document, the document the newest its main frame has held. Until then its calls
// wait, briefly; a document that another one has followed, in its frame or at the view's
// commit, has no rights left.
#include <glib.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fab {

enum class TCallerRights {
    // The document is gone, or never was the view's: the call does nothing.
    None,
    // A frame of the view's page: a restricted call.
    Frame,
    // The view's committed top document: its own verdict.
    TopDocument,
};

// What the engine says of a caller, never what its page says.
struct TBridgeCaller {
    // The web process the call came from.
    const void* Process = nullptr;
    guint64 Serial = 0;
    bool MainFrame = false;
    // The document the function was made for is still the one its frame holds.
    bool Current = false;
};

class TPageBridge {
public:
    // How long a call waits for its document's commit.
    static constexpr guint kCommitWaitMs = 5000;

    TPageBridge() = default;
    ~TPageBridge();
    TPageBridge(const TPageBridge&) = delete;
    TPageBridge& operator=(const TPageBridge&) = delete;

    // The view committed a top-level document; local is its verdict, taken now.
    void Commit(const std::string& address, bool local);
    // The committed document failed after its commit: it is no local page any more.
    void Revoke() { m_local = false; }
    // A web process's main frame of the view's page holds a new document.
    void Announce(const void* process, guint64 serial, const std::string& address);
    // A web process has gone: its documents have none.
    void Forget(const void* process);

    // The caller's rights now, or nothing while its document's commit is on its way.
    std::optional<TCallerRights> RightsOf(const TBridgeCaller& caller) const;
    // Answers with the caller's rights now, or from the main loop once they are known.
    void WhenKnown(const TBridgeCaller& caller, std::function<void(TCallerRights)> answer);

    bool CommittedLocal() const { return m_local; }
    size_t Waiting() const { return m_waiting.size(); }

private:
    struct TMainDocument {
        const void* Process = nullptr;
        guint64 Serial = 0;
        std::string Address;
        // The commit it met, counted from 1; 0 while it has met none.
        unsigned Commit = 0;
    };
    struct TWaitingCall {
        TBridgeCaller Caller;
        std::function<void(TCallerRights)> Answer;
        gint64 Deadline = 0;
    };
    void AnswerWaiting(bool expired);
    void ScheduleExpiry();
    static gboolean on_timeout_expire(gpointer self);
    static gboolean on_idle_answer(gpointer self);

    std::string m_address;
    bool m_local = false;
    unsigned m_commit = 0;
    bool m_commitMet = false;
    std::optional<TMainDocument> m_main;
    std::vector<TWaitingCall> m_waiting;
    // Answers known and not yet given.
    std::vector<std::pair<std::function<void(TCallerRights)>, TCallerRights>> m_ready;
    unsigned m_expirySource = 0;
    unsigned m_readySource = 0;
};

}
