#pragma once
// An in-process web server on 127.0.0.1, on a port the system chooses. It serves the pages
// it is given, records every request it sees, and can hold a request unanswered.
#include <map>
#include <string>
#include <vector>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace fab::test {

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Serves body at path (which begins with "/").
    void AddPage(const std::string& path, const std::string& body, const std::string& contentType = "text/html");
    // A path whose request is never answered, so its load stays busy until stopped.
    void AddStalledPage(const std::string& path);
    // A path that keeps a text for pages of every origin: a POST replaces it with the
    // request's body, a GET returns it. The test reads and sets it too.
    void SetMailbox(const std::string& path, const std::string& text);
    std::string Mailbox(const std::string& path) const;
    // Serves body at path as an attachment to save under that file name. An unfinished one
    // sends the body and then waits, as a slow server does, promising ten times as much.
    void AddDownload(const std::string& path, const std::string& body, const std::string& fileName,
                     bool unfinished = false);
    // Serves head at once and the rest of the page only after delayMs, as a server that
    // holds back a document's markup does.
    void AddHeldPage(const std::string& path, const std::string& head, const std::string& rest, int delayMs);
    // Sends the rest of every unfinished download, so that each completes.
    void FinishDownloads();
    // Closes every connection and stops listening, as a server that goes away does.
    void Disconnect();
    // The full address of a path on this server.
    std::string Url(const std::string& path) const;
    // "http://127.0.0.1:<port>"
    std::string Origin() const;
    // Every request path seen, in order.
    const std::vector<std::string>& Requests() const { return m_requests; }
    // How often a path was asked for.
    int RequestCount(const std::string& path) const;
    // The User-Agent header of the last request for a path; empty when none came.
    std::string UserAgentOf(const std::string& path) const;

private:
    struct Page {
        std::string body;
        std::string type;
        bool stalled = false;
        bool mailbox = false;
        std::string attachment;
        bool unfinished = false;
    };
    struct HeldPage {
        std::string Rest;
        int DelayMs = 0;
    };
    struct Held {
        LocalHttpServer* Server;
        SoupServerMessage* Message;
        std::string Rest;
        unsigned Id;
    };
    static int on_timeout_release(void* held);
    static void on_held_destroy(void* held);
    void Handle(SoupServerMessage* message, const char* path);
    static void on_server_request(SoupServer*, SoupServerMessage* message, const char* path, void* query, void* self);

    SoupServer* m_server = nullptr;
    int m_port = 0;
    std::map<std::string, Page> m_pages;
    std::vector<std::string> m_requests;
    std::map<std::string, std::string> m_userAgents;
    std::vector<SoupServerMessage*> m_stalled;
    struct Unfinished {
        SoupServerMessage* message;
        std::string body;
    };
    std::vector<Unfinished> m_unfinished;
    std::map<std::string, HeldPage> m_heldPages;
    std::vector<unsigned> m_holds;
};

}
