#pragma once
// The extension's end of the program's private channel: a blocking Unix socket. A page's
// call waits for the program's answer; a broken channel fails the call and never hangs it.
#include "platform/PageChannelProtocol.h"

#include <string>

namespace fab {

struct TChannelReply {
    bool Ok = false;
    std::string Text;
};

class TChannelClient {
public:
    // Connects and names the secret; a channel that cannot be reached stays broken.
    TChannelClient(const std::string& path, const std::string& secret);
    ~TChannelClient();
    TChannelClient(const TChannelClient&) = delete;
    TChannelClient& operator=(const TChannelClient&) = delete;

    // Sends a request and waits for its answer; false when the channel is broken.
    bool Ask(channel::TRequestKind kind, guint64 page, guint64 serial, bool mainFrame, bool current,
             const std::string& text, TChannelReply& reply);
    // Sends a request that gets no answer.
    void Tell(channel::TRequestKind kind, guint64 page, guint64 serial, const std::string& text);

private:
    bool Send(channel::TRequestKind kind, guint64 page, guint64 serial, bool mainFrame, bool current, const std::string& text);
    bool SendFrame(const void* data, size_t size);
    bool ReadAll(void* data, size_t size);
    void Break();

    int m_fd = -1;
};

}
