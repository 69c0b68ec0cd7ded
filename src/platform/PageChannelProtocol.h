#pragma once
// The messages between the program and its web process extension, over the private channel.
// Each message is a 32-bit length in the machine's byte order followed by a serialized
// GVariant. The first message of a connection is the channel's secret as a plain string.
// Header-only: the extension, which links nothing of the program, shares it.
#include "platform/GObjectPtr.h"

#include <glib.h>

#include <cstdint>
#include <string>

namespace fab::channel {

// The extension's initialization data: the channel's socket path and its secret.
inline constexpr const char* kInitType = "(ss)";

// A request of a page: kind, page id, document serial, whether the frame is its page's
// main frame, whether the document is still the one its frame holds, and a text.
inline constexpr const char* kRequestType = "(yttbbs)";
// The answer to every request but an announcement: whether the call succeeded, and a text
// (the value, or the error the page's script sees).
inline constexpr const char* kReplyType = "(bs)";

enum class TRequestKind : guint8 {
    // A main frame holds a new document; the text is its address. Gets no answer.
    Announce = 1,
    Command = 2,
    GetValue = 3,
    // The page's window.close().
    Close = 4,
    // A window.open is about to ask for a new window with these features; ends with OpenEnd.
    OpenBegin = 5,
    OpenEnd = 6,
};

// The answer to a close request that the program carries out itself; any other answer leaves
// the close to WebKit.
inline constexpr const char* kClosingAnswer = "closing";

// Neither side accepts a longer message.
inline constexpr guint32 kMaxMessage = 8u << 20;

// A message as it goes over the channel: its length, then its bytes.
inline std::string Frame(const void* data, guint32 size)
{
    std::string frame(reinterpret_cast<const char*>(&size), sizeof size);
    frame.append(static_cast<const char*>(data), size);
    return frame;
}

// The message of that type whose bytes were received.
inline GVariantPtr Unframe(const char* type, const char* data, size_t size)
{
    const GBytesPtr bytes(g_bytes_new(data, size));
    return GVariantPtr(g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(type), bytes.get(), FALSE)));
}

}
