/*
 * Carries requests to the program and brings answers back over one blocking Unix stream socket.
 * The constructor connects and sends the secret as the first frame, so requests follow it. Ask and
 * Tell both pack their request through Send and SendFrame; only Ask then reads, so an answer to a
 * Tell would be taken for the next Ask's. A socket error or a closed peer ends in Break, after
 * which m_fd is -1 and later calls fail at once.
 */
#include "webext/ChannelClient.h"

// Header-only holders: this library does not link the program's platform code.
#include "platform/GObjectPtr.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fab {

TChannelClient::TChannelClient(const std::string& path, const std::string& secret)
{
    sockaddr_un address{};
    // The closing NUL must fit too, so a path as long as sun_path itself is refused and m_fd stays
    // -1.
    if (path.size() >= sizeof address.sun_path)
        return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !SendFrame(secret.data(), secret.size()))
        Break();
}

TChannelClient::~TChannelClient()
{
    Break();
}

void TChannelClient::Break()
{
    if (m_fd >= 0)
        close(m_fd);
    // Break may run again from the destructor; -1 keeps it from closing a descriptor number reused
    // since.
    m_fd = -1;
}

bool TChannelClient::SendFrame(const void* data, size_t size)
{
    // An oversized message is refused before a byte leaves, so the channel stays usable.
    if (m_fd < 0 || size > channel::kMaxMessage)
        return false;
    const std::string frame = channel::Frame(data, static_cast<guint32>(size));
    size_t sent = 0;
    while (sent < frame.size()) {
        // Without MSG_NOSIGNAL a closed peer would raise SIGPIPE, which by default ends the whole
        // process.
        const ssize_t n = send(m_fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Break();
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool TChannelClient::ReadAll(void* data, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = recv(m_fd, static_cast<char*>(data) + got, size - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means that the peer closed the stream before all the bytes came.
        if (n <= 0) {
            Break();
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

bool TChannelClient::Send(channel::TRequestKind kind, guint64 page, guint64 serial, bool mainFrame, bool current,
                          const std::string& text)
{
    const GVariantPtr request(g_variant_ref_sink(g_variant_new(channel::kRequestType, static_cast<guint8>(kind), page,
                                                               serial, mainFrame, current, text.c_str())));
    return SendFrame(g_variant_get_data(request.get()), g_variant_get_size(request.get()));
}

void TChannelClient::Tell(channel::TRequestKind kind, guint64 page, guint64 serial, const std::string& text)
{
    Send(kind, page, serial, true, true, text);
}

bool TChannelClient::Ask(channel::TRequestKind kind, guint64 page, guint64 serial, bool mainFrame, bool current,
                         const std::string& text, TChannelReply& reply)
{
    if (!Send(kind, page, serial, mainFrame, current, text))
        return false;
    guint32 length = 0;
    if (!ReadAll(&length, sizeof length))
        return false;
    // Checked before the allocation; the unread body would put the stream out of step, so the
    // channel ends here.
    if (length > channel::kMaxMessage) {
        Break();
        return false;
    }
    std::string body(length, '\0');
    if (!ReadAll(body.data(), body.size()))
        return false;
    const GVariantPtr answer = channel::Unframe(channel::kReplyType, body.data(), body.size());
    gboolean ok = FALSE;
    const gchar* value = nullptr;
    // "&s" lends a pointer into answer, so the text is copied into reply while answer still lives.
    g_variant_get(answer.get(), "(b&s)", &ok, &value);
    reply.Ok = ok;
    reply.Text = value ? value : "";
    return true;
}

}
