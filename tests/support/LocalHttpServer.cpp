/*
 * Answers requests with libsoup from a table of pages keyed by path. Handle records each request,
 * then picks the reply by the page's flags: unanswered, sent in two parts, cut short or complete.
 * Replies that are not complete keep a reference to their message, which a timer, FinishDownloads
 * or the destructor later gives back. Everything runs from the main loop, so a test must keep that
 * loop turning while it waits for a page.
 */
#include "LocalHttpServer.h"

#include <libsoup/soup.h>

#include <memory>

#include <algorithm>
#include <stdexcept>

namespace fab::test {

LocalHttpServer::LocalHttpServer()
    : m_server(soup_server_new("server-header", "fabrikor-test", nullptr))
{
    // A null path makes this the default handler, so unknown paths reach Handle too and are
    // recorded.
    soup_server_add_handler(m_server, nullptr, reinterpret_cast<SoupServerCallback>(on_server_request), this, nullptr);
    GError* error = nullptr;
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system pick a free one; the real number is read back from the server's
    // addresses below.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    bool ok = soup_server_listen(m_server, address, static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(address);
    g_object_unref(loopback);
    if (!ok) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        // The destructor does not run when a constructor throws, so the server is released here.
        g_object_unref(m_server);
        throw std::runtime_error("The test server cannot listen: " + message);
    }
    GSList* uris = soup_server_get_uris(m_server);
    m_port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

// Settles what is still open before the server goes. The order matters: timers hold a pointer to
// this object, and stalled messages need their status before they resume.
LocalHttpServer::~LocalHttpServer()
{
    // Removing a timer runs on_held_destroy, which frees its Held and leaves m_holds alone, so the
    // loop may walk the list.
    for (unsigned hold : m_holds)
        g_source_remove(hold);
    for (SoupServerMessage* message : m_stalled) {
        soup_server_message_set_status(message, 503, nullptr);
        soup_server_message_unpause(message);
        g_object_unref(message);
    }
    for (const Unfinished& download : m_unfinished)
        g_object_unref(download.message);
    soup_server_disconnect(m_server);
    g_object_unref(m_server);
}

void LocalHttpServer::AddPage(const std::string& path, const std::string& body, const std::string& contentType)
{
    m_pages[path] = Page{body, contentType, false, false, {}, false};
}

// Stored in both tables under one path: the head as an ordinary page, which Handle looks up first,
// and the rest with its delay.
void LocalHttpServer::AddHeldPage(const std::string& path, const std::string& head, const std::string& rest, int delayMs)
{
    m_pages[path] = Page{head, "text/html", false, false, {}, false};
    m_heldPages[path] = HeldPage{rest, delayMs};
}

int LocalHttpServer::on_timeout_release(void* data)
{
    auto* held = static_cast<Held*>(data);
    // The timer ends with this call, so its id must leave the list, or the destructor would try to
    // remove a source that is gone.
    std::erase(held->Server->m_holds, held->Id);
    SoupMessageBody* body = soup_server_message_get_response_body(held->Message);
    soup_message_body_append(body, SOUP_MEMORY_COPY, held->Rest.data(), held->Rest.size());
    soup_message_body_complete(body);
    soup_server_message_unpause(held->Message);
    // Ending the source makes GLib call on_held_destroy, so nothing is freed here.
    return G_SOURCE_REMOVE;
}

// The one place a Held is freed, whether its timer fired or the destructor removed it.
void LocalHttpServer::on_held_destroy(void* data)
{
    std::unique_ptr<Held> held(static_cast<Held*>(data));
    g_object_unref(held->Message);
}

void LocalHttpServer::AddStalledPage(const std::string& path)
{
    m_pages[path] = Page{{}, "text/html", true, false, {}, false};
}

void LocalHttpServer::SetMailbox(const std::string& path, const std::string& text)
{
    m_pages[path] = Page{text, "text/plain", false, true, {}, false};
}

// Gives the current body, including what a page has posted; an unknown path gives an empty text.
std::string LocalHttpServer::Mailbox(const std::string& path) const
{
    auto page = m_pages.find(path);
    return page == m_pages.end() ? std::string() : page->second.body;
}

void LocalHttpServer::AddDownload(const std::string& path, const std::string& body, const std::string& fileName,
                                  bool unfinished)
{
    m_pages[path] = Page{body, "application/octet-stream", false, false, fileName, unfinished};
}

void LocalHttpServer::FinishDownloads()
{
    for (const Unfinished& download : m_unfinished) {
        SoupMessageBody* body = soup_server_message_get_response_body(download.message);
        // One copy went out with the first reply, so nine more make up the promised length: a body
        // of 100 bytes was announced as 1000.
        for (int i = 1; i < 10; ++i)
            soup_message_body_append(body, SOUP_MEMORY_COPY, download.body.data(), download.body.size());
        soup_message_body_complete(body);
        soup_server_message_unpause(download.message);
        g_object_unref(download.message);
    }
    // The references were given back above; clearing keeps the destructor from releasing them
    // again.
    m_unfinished.clear();
}

void LocalHttpServer::Disconnect()
{
    soup_server_disconnect(m_server);
}

std::string LocalHttpServer::Origin() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string LocalHttpServer::Url(const std::string& path) const
{
    return Origin() + path;
}

// Counts exact matches of the path, including requests that were answered with 404.
int LocalHttpServer::RequestCount(const std::string& path) const
{
    return static_cast<int>(std::count(m_requests.begin(), m_requests.end(), path));
}

std::string LocalHttpServer::UserAgentOf(const std::string& path) const
{
    const auto found = m_userAgents.find(path);
    return found == m_userAgents.end() ? std::string() : found->second;
}

void LocalHttpServer::on_server_request(SoupServer*, SoupServerMessage* message, const char* path, void*, void* self)
{
    static_cast<LocalHttpServer*>(self)->Handle(message, path);
}

void LocalHttpServer::Handle(SoupServerMessage* message, const char* path)
{
    // Recorded before the lookup, so requests for unknown and stalled paths count as well.
    m_requests.emplace_back(path);
    const char* agent = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "User-Agent");
    // A request without the header stores an empty text, the same answer as for a path never asked
    // for.
    m_userAgents[path] = agent ? agent : "";
    auto page = m_pages.find(path);
    if (page == m_pages.end()) {
        soup_server_message_set_status(message, 404, nullptr);
        return;
    }
    if (page->second.stalled) {
        soup_server_message_pause(message);
        // The extra reference keeps the message alive until the destructor answers it.
        m_stalled.push_back(static_cast<SoupServerMessage*>(g_object_ref(message)));
        return;
    }
    soup_server_message_set_status(message, 200, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    // Keeps the client from storing the reply, so loading the page again reaches the server and is
    // counted.
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (!page->second.attachment.empty())
        soup_message_headers_append(headers, "Content-Disposition",
                                    ("attachment; filename=\"" + page->second.attachment + "\"").c_str());
    if (auto held = m_heldPages.find(path); held != m_heldPages.end()) {
        soup_message_headers_set_content_type(headers, page->second.type.c_str(), nullptr);
        // Chunked encoding needs no total length in advance, so the head can go out before the
        // rest is added.
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
        soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                                 page->second.body.data(), page->second.body.size());
        Held* kept = std::make_unique<Held>(Held{this, static_cast<SoupServerMessage*>(g_object_ref(message)), held->second.Rest, 0})
                         .release();
        // The id is filled in after the timer is made, which is in time because the callback runs
        // only once control is back in the main loop.
        kept->Id = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(held->second.DelayMs), on_timeout_release, kept,
                                      on_held_destroy);
        m_holds.push_back(kept->Id);
        return;
    }
    if (page->second.unfinished) {
        soup_message_headers_set_content_type(headers, page->second.type.c_str(), nullptr);
        soup_message_headers_set_content_length(headers, static_cast<goffset>(page->second.body.size() * 10));
        soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                                 page->second.body.data(), page->second.body.size());
        // Keeps its own copy of the body, so FinishDownloads sends the same bytes even if the page
        // at that path has been replaced since.
        m_unfinished.push_back({static_cast<SoupServerMessage*>(g_object_ref(message)), page->second.body});
        return;
    }
    if (page->second.mailbox) {
        // Lets scripts on pages of other origins read the reply.
        soup_message_headers_append(soup_server_message_get_response_headers(message), "Access-Control-Allow-Origin", "*");
        if (g_strcmp0(soup_server_message_get_method(message), "POST") == 0) {
            SoupMessageBody* body = soup_server_message_get_request_body(message);
            GBytes* bytes = soup_message_body_flatten(body);
            gsize size = 0;
            const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            // An empty request may give a null pointer with size 0, which becomes an empty text.
            // The size is passed on, so zero bytes within the body survive.
            page->second.body.assign(data ? data : "", size);
            g_bytes_unref(bytes);
        }
    }
    // Ordinary pages, finished downloads and mailboxes end here. A POST to a mailbox is answered
    // with the text it has just stored.
    soup_server_message_set_response(message, page->second.type.c_str(), SOUP_MEMORY_COPY, page->second.body.data(),
                                     page->second.body.size());
}

}
