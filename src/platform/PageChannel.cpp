/*
 * Runs the program's side of a Unix socket channel on the GLib main loop. Get builds the channel,
 * whose constructor makes the folder, writes the extension and starts listening before it hooks
 * WebKit's signal, so a web process finds both ready. Accept turns a connection into a
 * TChannelPeer, which buffers bytes, checks the secret, then unpacks requests and passes them
 * through TPageChannel::Deliver to the handler. Replies return through a TChannelAnswer that holds
 * its peer weakly, so it may outlive the connection. A peer that ends moves from m_peers to
 * m_dropped and is freed later from an idle callback.
 */
#include "platform/PageChannel.h"

#include "platform/CallbackGuard.h"
#include "platform/ProcessFolders.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>
#include <webkit2/webkit2.h>

#include <sys/random.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

// The extension's bytes, assembled into this library by the build.
extern "C" const char fab_webext_start[];
extern "C" const char fab_webext_end[];

namespace fab {

namespace {

constexpr const char* kExtensionFile = "libfabrikor-webext.so";
constexpr const char* kSocketFile = "channel";

std::string RandomSecret()
{
    unsigned char bytes[32];
    size_t got = 0;
    // getrandom may return fewer bytes than asked for, so the loop continues until all 32 are
    // filled.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            throw std::runtime_error("No random numbers for the channel to the web processes");
        got += static_cast<size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string secret;
    // Each byte becomes two hex digits, 0xa7 giving "a7", so 32 bytes make 64 characters. Plain
    // text without NUL is needed because the secret is later passed as a C string.
    for (unsigned char b : bytes) {
        secret += hex[b >> 4];
        secret += hex[b & 15];
    }
    return secret;
}

// Collects the differences of all bytes instead of stopping at the first, so the time taken does
// not tell how much of a guess was right. An empty secret matches nothing, not even another empty
// one.
bool SameSecret(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() || a.empty())
        return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Owns the one channel. The static pointer destroys it at normal exit, and RemovePageChannelFolder
// can empty it sooner.
std::unique_ptr<TPageChannel>& Instance()
{
    static std::unique_ptr<TPageChannel> channel;
    return channel;
}

}

// A connected web process: reads whole messages from the main loop, answers in order.
class TChannelPeer {
public:
    TChannelPeer(TPageChannel& channel, GSocketConnection* connection)
        : m_channel(channel), m_connection(GObjectPtr<GSocketConnection>::ref(connection))
    {
        GSocket* socket = g_socket_connection_get_socket(connection);
        // Readable reads until the socket would block; on a blocking socket that loop would stall
        // the main loop.
        g_socket_set_blocking(socket, FALSE);
        m_source.reset(g_socket_create_source(socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr));
        // The source keeps a bare pointer to this peer, so the destructor has to destroy the
        // source before the peer's memory goes.
        g_source_set_callback(m_source.get(), G_SOURCE_FUNC(on_socket_readable), this, nullptr);
        g_source_attach(m_source.get(), nullptr);
    }
    ~TChannelPeer()
    {
        // GLib has already destroyed the source if its callback returned FALSE after a drop;
        // m_source still holds it, so asking is valid.
        if (!g_source_is_destroyed(m_source.get()))
            g_source_destroy(m_source.get());
        g_io_stream_close(G_IO_STREAM(m_connection.get()), nullptr, nullptr);
    }
    TChannelPeer(const TChannelPeer&) = delete;
    TChannelPeer& operator=(const TChannelPeer&) = delete;

    void Answer(bool ok, const std::string& text)
    {
        const GVariantPtr reply(g_variant_ref_sink(g_variant_new(channel::kReplyType, ok, text.c_str())));
        const std::string frame
            = channel::Frame(g_variant_get_data(reply.get()), static_cast<guint32>(g_variant_get_size(reply.get())));
        // The peer is waiting for this answer, so it reads it at once.
        GSocket* socket = g_socket_connection_get_socket(m_connection.get());
        // Blocking mode lets a reply larger than the socket's buffer go out whole. It must be
        // switched back afterwards for Readable.
        g_socket_set_blocking(socket, TRUE);
        size_t sent = 0;
        while (sent < frame.size()) {
            const gssize n = g_socket_send(socket, frame.data() + sent, frame.size() - sent, nullptr, nullptr);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        g_socket_set_blocking(socket, FALSE);
    }

private:
    // A handler that failed has had its request answered already (TChannelAnswer); the peer's
    // next requests are still read.
    static gboolean on_socket_readable(GSocket*, GIOCondition, gpointer self)
    {
        return Guarded("on_socket_readable", TRUE, [&] {
            return static_cast<TChannelPeer*>(self)->Readable() ? TRUE : FALSE;
        });
    }

    // False once the peer is to be dropped.
    bool Readable()
    {
        char buffer[65536];
        GSocket* socket = g_socket_connection_get_socket(m_connection.get());
        for (;;) {
            GError* error = nullptr;
            const gssize n = g_socket_receive(socket, buffer, sizeof buffer, nullptr, &error);
            if (n < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
                g_error_free(error);
                break;
            }
            g_clear_error(&error);
            // Zero means the other end closed the connection; a negative count here is an error
            // other than having nothing to read.
            if (n <= 0)
                return Drop();
            m_input.append(buffer, static_cast<size_t>(n));
        }
        // Taking a message may run a command that ends this peer's web view, never the peer.
        while (TakeMessage()) {
        }
        // A broken peer is dropped here, and the false that Drop returns makes GLib remove the
        // source.
        return !m_broken || Drop();
    }

    bool Drop()
    {
        m_channel.Drop(this);
        return false;
    }

    // Takes one whole message off m_input. True means another may follow; false means that the
    // rest has not arrived yet or that the peer is broken.
    bool TakeMessage()
    {
        if (m_broken || m_input.size() < sizeof(guint32))
            return false;
        guint32 length = 0;
        std::memcpy(&length, m_input.data(), sizeof length);
        // Tested before the body is waited for, and before the secret too, so an oversized length
        // ends the peer at once.
        if (length > channel::kMaxMessage) {
            m_broken = true;
            return false;
        }
        // A body of 10 bytes needs 14 in the buffer, 4 of them for the length. With fewer, the
        // input stays untouched until the next read.
        if (m_input.size() < sizeof length + length)
            return false;
        const char* body = m_input.data() + sizeof length;
        // The first message is compared as raw bytes, not as a GVariant. A wrong secret sets
        // m_broken, and nothing after it is read as a request.
        if (!m_named) {
            m_named = SameSecret(std::string(body, length), m_channel.Secret());
            m_broken = !m_named;
            m_input.erase(0, sizeof length + length);
            return m_named;
        }
        // The message is taken off the input before it is delivered, since its delivery may
        // read from this peer again.
        const GVariantPtr message = channel::Unframe(channel::kRequestType, body, length);
        // The erase invalidates body, but Unframe has copied the bytes into the message.
        m_input.erase(0, sizeof length + length);
        Deliver(message);
        return true;
    }

    void Deliver(const GVariantPtr& message)
    {
        TChannelRequest request;
        guint8 kind = 0;
        gboolean mainFrame = FALSE;
        gboolean current = FALSE;
        const gchar* text = nullptr;
        // The "b" fields write a whole gboolean, so they need these locals rather than the bool
        // members. "&s" lends a pointer into message, which is why Text copies it.
        g_variant_get(message.get(), "(yttbb&s)", &kind, &request.Page, &request.Serial, &mainFrame, &current, &text);
        request.Kind = static_cast<channel::TRequestKind>(kind);
        request.MainFrame = mainFrame;
        request.Current = current;
        request.Text = text ? text : "";
        TChannelAnswer answer;
        if (request.Kind != channel::TRequestKind::Announce)
            answer = TChannelAnswer(m_channel.PeerHandle(this));
        m_channel.Deliver(this, request, std::move(answer));
    }

    TPageChannel& m_channel;
    GObjectPtr<GSocketConnection> m_connection;
    GSourcePtr m_source;
    std::string m_input;
    bool m_named = false;
    bool m_broken = false;
};

// Copies share one TState, so an answer given through one copy counts for all of them.
TChannelAnswer::TChannelAnswer(std::weak_ptr<TChannelPeer> peer)
    : m_state(std::make_shared<TState>())
{
    m_state->Peer = std::move(peer);
}

void TChannelAnswer::operator()(bool ok, const std::string& text) const
{
    if (!m_state || m_state->Answered)
        return;
    // Set before sending, so neither a second call nor the state's destructor can send another
    // reply.
    m_state->Answered = true;
    if (auto peer = m_state->Peer.lock())
        peer->Answer(ok, text);
}

TChannelAnswer::TState::~TState()
{
    if (Answered)
        return;
    if (auto peer = Peer.lock())
        peer->Answer(false, "The call was not answered");
}

TPageChannel& TPageChannel::Get()
{
    auto& channel = Instance();
    // If the constructor throws, the pointer stays empty and the next call tries again.
    if (!channel)
        channel.reset(new TPageChannel());
    return *channel;
}

TPageChannel::TPageChannel()
    : m_secret(RandomSecret())
{
    const std::string parent = GetTempDir();
    std::string folder = parent + "fabrikor-XXXXXX";
    // Replaces the X's in place, so folder holds the real name only after this call.
    if (!g_mkdtemp_full(folder.data(), 0700))
        throw std::runtime_error("Cannot make the folder of the web process channel in " + parent + ": "
                                 + std::strerror(errno));
    m_folder = folder;
    m_socketPath = m_folder + "/" + kSocketFile;
    WriteExtension();
    Listen();
    m_context = G_OBJECT(webkit_web_context_get_default());
    // The context is not owned; this weak reference clears m_context when it goes, so the
    // destructor does not touch a dead object.
    g_object_weak_ref(m_context, on_web_context_finalized, this);
    g_signal_connect(m_context, "initialize-web-extensions", G_CALLBACK(on_web_context_initialize_web_extensions), this);
}

// WebKit's default context may go before this channel does, at the end of the process.
void TPageChannel::on_web_context_finalized(gpointer self, GObject*)
{
    static_cast<TPageChannel*>(self)->m_context = nullptr;
}

TPageChannel::~TPageChannel()
{
    if (m_context) {
        g_signal_handlers_disconnect_by_data(m_context, this);
        g_object_weak_unref(m_context, on_web_context_finalized, this);
    }
    // A pending idle callback would otherwise run with a pointer to the destroyed channel.
    if (m_dropSource)
        g_source_remove(m_dropSource);
    m_dropped.clear();
    m_peers.clear();
    if (m_service)
        g_socket_service_stop(m_service.get());
    m_service.reset();
    // Both files go first, since g_rmdir removes only an empty folder.
    g_unlink(m_socketPath.c_str());
    g_unlink((m_folder + "/" + kExtensionFile).c_str());
    g_rmdir(m_folder.c_str());
}

void TPageChannel::WriteExtension()
{
    const std::string path = m_folder + "/" + kExtensionFile;
    GError* error = nullptr;
    // The size comes from the two symbols' addresses, as the bytes may contain NUL and have no
    // terminator.
    const gssize size = fab_webext_end - fab_webext_start;
    if (!g_file_set_contents_full(path.c_str(), fab_webext_start, size, G_FILE_SET_CONTENTS_NONE, 0700, &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("Cannot write the web process extension " + path + ": " + message);
    }
}

void TPageChannel::Listen()
{
    m_service = GObjectPtr<GSocketService>(g_socket_service_new());
    GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(m_socketPath.c_str()));
    GError* error = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(m_service.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("Cannot open the channel to the web processes at " + m_socketPath + ": " + message);
    }
    g_signal_connect(m_service.get(), "incoming", G_CALLBACK(on_socket_service_incoming), this);
    g_socket_service_start(m_service.get());
}

gboolean TPageChannel::on_socket_service_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self)
{
    Guarded("TPageChannel::on_socket_service_incoming", [&] { static_cast<TPageChannel*>(self)->Accept(connection); });
    return TRUE;
}

// Only a process of our own user may connect; the folder's mode already keeps others out.
void TPageChannel::Accept(GSocketConnection* connection)
{
    const GObjectPtr<GCredentials> credentials(
        g_socket_get_credentials(g_socket_connection_get_socket(connection), nullptr));
    // A connection whose credentials cannot be read is refused like one of another user.
    const bool ours = credentials && g_credentials_get_unix_user(credentials.get(), nullptr) == getuid();
    if (!ours) {
        g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
        return;
    }
    m_peers.push_back(std::make_shared<TChannelPeer>(*this, connection));
}

// Finds the shared owner of a bare peer pointer. A peer already dropped gives an empty handle, and
// answers made with it go nowhere.
std::weak_ptr<TChannelPeer> TPageChannel::PeerHandle(const TChannelPeer* peer) const
{
    for (const auto& p : m_peers)
        if (p.get() == peer)
            return p;
    return {};
}

// Without a handler a request fails immediately, so the page does not wait; an announcement
// expects no reply and gets none.
void TPageChannel::Deliver(const TChannelPeer* peer, const TChannelRequest& request, TChannelAnswer answer)
{
    if (m_handler)
        m_handler(peer, request, std::move(answer));
    else if (request.Kind != channel::TRequestKind::Announce)
        answer(false, "window.external is not available here");
}

// Called from the peer's own source, so the peer goes later, from an idle callback.
void TPageChannel::Drop(const TChannelPeer* peer)
{
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
        if (it->get() != peer)
            continue;
        // Moving the pointer keeps the peer alive while its own Readable is still on the stack.
        // One idle callback frees all the peers dropped before it runs.
        m_dropped.push_back(std::move(*it));
        m_peers.erase(it);
        if (!m_dropSource)
            m_dropSource = g_idle_add(on_idle_free_dropped, this);
        if (m_peerGone)
            m_peerGone(peer);
        return;
    }
}

gboolean TPageChannel::on_idle_free_dropped(gpointer self)
{
    auto* channel = static_cast<TPageChannel*>(self);
    // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first; a later drop then
    // schedules a new one.
    channel->m_dropSource = 0;
    channel->m_dropped.clear();
    return G_SOURCE_REMOVE;
}

void TPageChannel::on_web_context_initialize_web_extensions(void* context, gpointer self)
{
    Guarded("TPageChannel::on_web_context_initialize_web_extensions", [&] {
        auto* channel = static_cast<TPageChannel*>(self);
        auto* web = static_cast<WebKitWebContext*>(context);
        webkit_web_context_set_web_extensions_directory(web, channel->m_folder.c_str());
        webkit_web_context_set_web_extensions_initialization_user_data(
            web, g_variant_new(channel::kInitType, channel->m_socketPath.c_str(), channel->m_secret.c_str()));
    });
}

// Runs the channel's destructor if there is a channel and does nothing otherwise. A later Get
// would build a new one with another folder and secret.
void RemovePageChannelFolder()
{
    Instance().reset();
}

}
