// window.external, the bridge between a view's pages and the program.
//
// - Each committed top-level document of a view has two keys: one held by its own injected
//   script, one held by the scripts of its frames. The scripts are armed with fresh keys at
//   every commit. WebKit may inject a new document's scripts before or after the program has
//   seen its commit, so the document's own script names its key once, at its start, before
//   any page script or frame of it exists; only the keys armed just before and at that commit
//   are taken, and the keys are armed afresh once a document has named the newest ones. So
//   no key outlives the document it was given to (the page cache is off: no document comes
//   back).
// - The injected functions send the key in the body of a synchronous POST, never in a URL:
//   nothing the page can observe (resource timing, history, the referrer, the functions'
//   source) holds it. They keep the request functions they use from before any page script
//   ran, so a page that replaces them learns nothing.
// - The scheme handler answers only requests that carry a key of the committed document: the
//   top document's key gives the document's verdict, a frame's key a restricted call. Any
//   other request (an image, a form, a fetch, a replay) does nothing.
// - Whether the top document is a local page is judged once, when it commits, and the verdict
//   stays with it. Load failures show an escaped error page of ours, which is never local.
// - An opaque origin ("null") proves nothing: the Origin header is checked only on top of
//   the key.
#include "platform/WebKitBrowser.h"
#include "platform/WebKitBrowserPrivate.h"
#include "platform/LocalPage.h"
#include "platform/ProcessFolders.h"

#include <webkit2/webkit2.h>

#include <sys/random.h>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace fab {

const char* const kExternalScheme = "wyv-external";

namespace {

struct UriDeleter {
    void operator()(GUri* u) const { g_uri_unref(u); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

struct SecurityOriginDeleter {
    void operator()(WebKitSecurityOrigin* o) const { webkit_security_origin_unref(o); }
};

bool SameSecret(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() || a.empty())
        return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The origin a document at this address sends; file pages send an opaque one.
bool OriginMatches(const std::string& origin, const std::string& committed)
{
    if (origin.empty() || committed.empty())
        return false;
    GCharPtr scheme(g_uri_parse_scheme(committed.c_str()));
    if (scheme && g_ascii_strcasecmp(scheme.get(), "file") == 0)
        return origin == "null" || origin == "file://";
    std::unique_ptr<WebKitSecurityOrigin, SecurityOriginDeleter> expected(webkit_security_origin_new_for_uri(committed.c_str()));
    if (!expected)
        return false;
    GCharPtr text(webkit_security_origin_to_string(expected.get()));
    return text && origin == text.get();
}

void Finish(WebKitURISchemeRequest* request, int status, const std::string& body, const std::string& origin)
{
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), "text/plain; charset=utf-8");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // Every frame may call; the answer itself says what the call was allowed to do.
    if (!origin.empty())
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

std::string RequestOrigin(WebKitURISchemeRequest* request)
{
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    return origin ? origin : "";
}

void on_web_context_external_request(WebKitURISchemeRequest* request, gpointer)
{
    try {
        WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
        auto* browser = view ? static_cast<WebKitBrowser*>(g_object_get_data(G_OBJECT(view), "fab-browser")) : nullptr;
        if (!browser) {
            Finish(request, 403, "This view offers no external object", RequestOrigin(request));
            return;
        }
        browser->AnswerExternal(request);
    } catch (const std::exception& e) {
        Finish(request, 500, e.what(), RequestOrigin(request));
    } catch (...) {
        Finish(request, 500, "The call failed", RequestOrigin(request));
    }
}

}

void EnsureExternalScheme()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, kExternalScheme, on_web_context_external_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Pages of every origin reach it by a cross-origin request, also from secure pages.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kExternalScheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, kExternalScheme);
}

std::string JsonQuote(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80
                   && (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
            // U+2028 and U+2029 end a line in older script parsers.
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string RandomToken()
{
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            throw std::runtime_error("No random numbers for the keys of window.external");
        got += static_cast<size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    return token;
}

std::string StatusScript()
{
    return R"JS((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.wyvStatus;
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var text = "";
  try {
    Object.defineProperty(window, "status", {
      configurable: true, enumerable: true,
      get: function () { return text; },
      set: function (value) { text = String(value); post(text); }
    });
  } catch (e) {}
})();)JS";
}

std::string ExternalScript(const std::string& key, bool topDocument)
{
    // The request functions are taken before any page script runs, so a page cannot
    // watch the key go out by replacing them; the key travels in the body, which no page
    // can read back.
    std::string script = R"JS((function () {
  var Request = XMLHttpRequest, open = Request.prototype.open, send = Request.prototype.send;
  var status = Object.getOwnPropertyDescriptor(Request.prototype, "status").get;
  var body = Object.getOwnPropertyDescriptor(Request.prototype, "responseText").get;
  var call = Function.prototype.call.bind(Function.prototype.call);
  var toText = String, Failure = Error;
  var key = @KEY@;
  function ask(method, value) {
    var text = (value === undefined || value === null) ? "" : toText(value);
    var request = new Request();
    call(open, request, "POST", "@SCHEME@://" + method + "/", false);
    call(send, request, key + "\n" + text);
    if (call(status, request) !== 200) throw new Failure(call(body, request) || "The call failed");
    return call(body, request);
  }
  var external = Object.freeze({
    WX2Command: function (value) { ask("WX2Command", value); },
    WX2GetValue: function (value) { return ask("WX2GetValue", value); }
  });
  try {
    Object.defineProperty(window, "external", { value: external, enumerable: true, writable: false, configurable: @CONFIGURABLE@ });
  } catch (e) { return; }
  // The top document names its key once, when its own object is the one installed.
  if (@TOP@) { try { ask("hello", ""); } catch (e) {} }
})();)JS";
    auto replace = [&script](const std::string& what, const std::string& with) {
        for (size_t at = script.find(what); at != std::string::npos; at = script.find(what, at + with.size()))
            script.replace(at, what.size(), with);
    };
    replace("@KEY@", JsonQuote(key));
    replace("@SCHEME@", kExternalScheme);
    // The all-frames version gives way to the top document's own.
    replace("@CONFIGURABLE@", topDocument ? "false" : "true");
    replace("@TOP@", topDocument ? "true" : "false");
    return script;
}

void WebKitBrowser::ArmPageKeys()
{
    m_armed = {RandomToken(), RandomToken()};
}

void WebKitBrowser::UserScriptDeleter::operator()(WebKitUserScript* script) const
{
    webkit_user_script_unref(script);
}

// The new scripts go in before the old ones leave, so that a document made meanwhile never
// lacks window.external; it takes the first one and names that one's key.
void WebKitBrowser::InstallExternalScripts()
{
    auto make = [](const std::string& source, WebKitUserContentInjectedFrames frames) {
        return UserScriptPtr(webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                    nullptr, nullptr));
    };
    UserScriptPtr frameScript = make(ExternalScript(m_armed.Frame, false), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    // The top document's key goes into the top document's script alone, never into a sub-frame.
    UserScriptPtr topScript = make(ExternalScript(m_armed.Top, true), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    webkit_user_content_manager_add_script(m_content.get(), frameScript.get());
    webkit_user_content_manager_add_script(m_content.get(), topScript.get());
    if (m_frameScript)
        webkit_user_content_manager_remove_script(m_content.get(), m_frameScript.get());
    if (m_topScript)
        webkit_user_content_manager_remove_script(m_content.get(), m_topScript.get());
    m_frameScript = std::move(frameScript);
    m_topScript = std::move(topScript);
}

void WebKitBrowser::RearmPageKeys()
{
    m_previous = m_armed;
    ArmPageKeys();
    InstallExternalScripts();
}

// A new top-level document: its verdict is taken now; its keys are those it names next.
void WebKitBrowser::CommitDocument(const std::string& address)
{
    m_document = {};
    m_awaitingDocumentKey = true;
    m_documentLocal = JudgeCommittedDocument(address);
    RearmPageKeys();
}

// The first key named after a commit is the committed document's: no other document of the
// view is left that could name one, and the page's own scripts have not run yet.
void WebKitBrowser::AdoptDocumentKey(const std::string& key)
{
    if (!m_awaitingDocumentKey)
        return;
    const bool newest = SameSecret(key, m_armed.Top);
    if (!newest && !SameSecret(key, m_previous.Top))
        return;
    m_awaitingDocumentKey = false;
    m_document = newest ? m_armed : m_previous;
    if (newest)
        RearmPageKeys();
}

bool WebKitBrowser::JudgeCommittedDocument(const std::string& address)
{
    if (!m_errorPageFor.empty() && address == m_errorPageFor) {
        m_errorPageFor.clear();
        return false;
    }
    return IsLocalPage(address, BaseDir);
}

// WebKit's own error page would put the failing address into its markup as it stands; ours
// escapes every text. A load stopped on purpose (cancelled, turned into a download) shows
// nothing, and a document that fails after its commit loses its verdict.
bool WebKitBrowser::LoadFailed(int event, const char* failingUri, const GError* error)
{
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
        m_documentLocal = false;
        return true;
    }
    if (!failingUri || !error || g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
        || g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
        || g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
        return true;
    // Our own error page failing to show is not shown again.
    if (m_errorPageFor == failingUri)
        return true;
    ShowErrorPage(failingUri, error->message ? error->message : "");
    return true;
}

void WebKitBrowser::ShowErrorPage(const std::string& address, const std::string& message)
{
    GCharPtr shownAddress(g_markup_escape_text(address.c_str(), -1));
    GCharPtr shownMessage(g_markup_escape_text(message.c_str(), -1));
    const std::string html = std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">"
                                         "<title>Page not shown</title></head><body><h1>This page cannot be shown</h1><p>")
        + shownAddress.get() + "</p><p>" + shownMessage.get() + "</p></body></html>";
    m_errorPageFor = address;
    webkit_web_view_load_alternate_html(m_view.get(), html.c_str(), address.c_str(), nullptr);
}

namespace {

// The body of a call: the caller's key, a line break, and the text. Bodies are small; a
// longer one is no call of ours.
bool ReadCallBody(WebKitURISchemeRequest* request, std::string& key, std::string& text)
{
    GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
    if (!stream)
        return false;
    constexpr size_t kMaxBody = 4 << 20;
    std::string body;
    char buffer[8192];
    for (;;) {
        gsize got = 0;
        if (!g_input_stream_read_all(stream.get(), buffer, sizeof buffer, &got, nullptr, nullptr))
            return false;
        body.append(buffer, got);
        if (body.size() > kMaxBody)
            return false;
        if (got < sizeof buffer)
            break;
    }
    const size_t line = body.find('\n');
    if (line == std::string::npos)
        return false;
    key = body.substr(0, line);
    text = body.substr(line + 1);
    return true;
}

bool IsPost(WebKitURISchemeRequest* request)
{
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    return method && g_ascii_strcasecmp(method, "POST") == 0;
}

}

std::optional<TScriptCall> WebKitBrowser::ExternalCallFor(WebKitURISchemeRequest* request, const std::string& method) const
{
    std::string key;
    std::string text;
    if (!IsPost(request) || !ReadCallBody(request, key, text) || m_document.Top.empty())
        return std::nullopt;
    TScriptCall call;
    if (SameSecret(key, m_document.Top))
        call.FromTopDocument = OriginMatches(RequestOrigin(request), m_committed);
    else if (!SameSecret(key, m_document.Frame) && !SameSecret(key, m_armed.Frame))
        return std::nullopt;
    call.Method = method == "WX2GetValue" ? TScriptMethod::GetValue : TScriptMethod::Command;
    call.Text = std::move(text);
    call.CommittedAddress = m_committed;
    call.LocalPage = call.FromTopDocument && m_documentLocal;
    call.Browser = const_cast<WebKitBrowser*>(this);
    return call;
}

void WebKitBrowser::AnswerExternal(WebKitURISchemeRequest* request)
{
    const std::string origin = RequestOrigin(request);
    UriPtr uri(g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_QUERY, nullptr));
    const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
    std::string method;
    if (host && g_ascii_strcasecmp(host, "WX2Command") == 0)
        method = "WX2Command";
    else if (host && g_ascii_strcasecmp(host, "WX2GetValue") == 0)
        method = "WX2GetValue";
    else if (host && g_ascii_strcasecmp(host, "hello") == 0)
        method = "hello";
    if (method.empty()) {
        Finish(request, 404, "No such method", origin);
        return;
    }
    if (method == "hello") {
        std::string key;
        std::string text;
        if (IsPost(request) && ReadCallBody(request, key, text))
            AdoptDocumentKey(key);
        Finish(request, 200, {}, origin);
        return;
    }
    if (!OnExternalCall) {
        Finish(request, 501, "window.external is not available here", origin);
        return;
    }
    const std::optional<TScriptCall> call = ExternalCallFor(request, method);
    if (!call) {
        Finish(request, 403, "This document may not call window.external", origin);
        return;
    }
    TScriptResult result = OnExternalCall(*call);
    if (result.Ok)
        Finish(request, 200, call->Method == TScriptMethod::GetValue ? result.Value : std::string(), origin);
    else
        Finish(request, 500, result.Error.empty() ? "The call failed" : result.Error, origin);
}

}
