#pragma once
// The program's end of the private channel to its web processes, one per program.
//
// It makes a folder of its own (mode 0700, made exclusively, deleted when the program ends),
// writes the web process extension there, and listens on a Unix socket beside it. Each web
// process learns the socket's path and a random secret from the extension's initialization
// data; a connection counts only when its peer runs as our user and names that secret first.
// The program never waits on a web process: it reads and answers from its main loop.
#include "platform/GObjectPtr.h"
#include "platform/PageChannelProtocol.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct _GSocketService GSocketService;
typedef struct _GSocketConnection GSocketConnection;
typedef struct _GObject GObject;

namespace fab {

class TChannelPeer;

// One request of a page, as the extension sent it.
struct TChannelRequest {
    channel::TRequestKind Kind = channel::TRequestKind::Command;
    guint64 Page = 0;
    guint64 Serial = 0;
    bool MainFrame = false;
    bool Current = false;
    std::string Text;
};

// Answers one request, once; answering after the peer has gone does nothing. A request that
// is never answered (its answer dropped on some path) is answered with a failure when the
// last copy goes, so that no page waits for ever.
class TChannelAnswer {
public:
    TChannelAnswer() = default;
    explicit TChannelAnswer(std::weak_ptr<TChannelPeer> peer);
    void operator()(bool ok, const std::string& text) const;

private:
    struct TState {
        std::weak_ptr<TChannelPeer> Peer;
        bool Answered = false;
        ~TState();
    };
    std::shared_ptr<TState> m_state;
};

class TPageChannel {
public:
    // The peer is the web process that sent the request; answer is empty for a request that
    // gets no answer.
    using THandler = std::function<void(const TChannelPeer* peer, const TChannelRequest& request, TChannelAnswer answer)>;

    // The channel of this program, made at the first call; its handler is set once.
    static TPageChannel& Get();
    ~TPageChannel();
    TPageChannel(const TPageChannel&) = delete;
    TPageChannel& operator=(const TPageChannel&) = delete;

    // Returns the handler it replaces.
    THandler SetHandler(THandler handler) { return std::exchange(m_handler, std::move(handler)); }
    // Told when a web process's connection has ended: nothing it said counts any more.
    void SetPeerGoneHandler(std::function<void(const TChannelPeer* peer)> handler) { m_peerGone = std::move(handler); }
    const std::string& Folder() const { return m_folder; }
    const std::string& SocketPath() const { return m_socketPath; }
    const std::string& Secret() const { return m_secret; }

private:
    TPageChannel();
    void WriteExtension();
    void Listen();
    void Accept(GSocketConnection* connection);
    void Deliver(const TChannelPeer* peer, const TChannelRequest& request, TChannelAnswer answer);
    void Drop(const TChannelPeer* peer);
    std::weak_ptr<TChannelPeer> PeerHandle(const TChannelPeer* peer) const;
    static gboolean on_idle_free_dropped(gpointer self);
    static void on_web_context_finalized(gpointer self, GObject* context);
    static gboolean on_socket_service_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self);
    static void on_web_context_initialize_web_extensions(void* context, gpointer self);

    friend class TChannelPeer;
    std::string m_folder;
    std::string m_socketPath;
    std::string m_secret;
    GObjectPtr<GSocketService> m_service;
    std::vector<std::shared_ptr<TChannelPeer>> m_peers;
    // Peers whose connection ended, freed from the main loop once their source has returned.
    std::vector<std::shared_ptr<TChannelPeer>> m_dropped;
    unsigned m_dropSource = 0;
    THandler m_handler;
    std::function<void(const TChannelPeer*)> m_peerGone;
    GObject* m_context = nullptr;
};

// Removes the channel's folder now, as the program does when it ends by a signal.
void RemovePageChannelFolder();

}
