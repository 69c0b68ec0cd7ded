// window.external: the injected scripts make a synchronous request to a custom scheme,
// whose handler runs on the UI thread and knows the asking view. A call counts as the top
// document's only when it carries the view's secret, which only the top document's script
// holds, and its Origin is that of the page the view has committed.
#include "platform/WebKitBrowser.h"
#include "platform/WebKitBrowserPrivate.h"

#include <webkit2/webkit2.h>

#include <sys/random.h>

#include <cstdio>
#include <stdexcept>

namespace fab {

const char* const kExternalScheme = "wyv-external";

namespace {

struct HashTableDeleter {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableDeleter>;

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
            throw std::runtime_error("No random numbers for the page-script secret");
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

std::string ExternalScript(const std::string& token, bool topDocument)
{
    // The request functions are taken before any page script runs, so a page cannot
    // watch the secret go out by replacing them.
    std::string script = R"JS((function () {
  var Request = XMLHttpRequest, open = Request.prototype.open, send = Request.prototype.send;
  var status = Object.getOwnPropertyDescriptor(Request.prototype, "status").get;
  var body = Object.getOwnPropertyDescriptor(Request.prototype, "responseText").get;
  var call = Function.prototype.call.bind(Function.prototype.call);
  var encode = encodeURIComponent, toText = String, Failure = Error;
  var secret = @TOKEN@;
  function ask(method, value) {
    var text = (value === undefined || value === null) ? "" : toText(value);
    var request = new Request();
    call(open, request, "GET", "@SCHEME@://" + method + "/?t=" + secret + "&v=" + encode(text), false);
    call(send, request);
    if (call(status, request) !== 200) throw new Failure(call(body, request) || "The call failed");
    return call(body, request);
  }
  var external = Object.freeze({
    WX2Command: function (value) { ask("WX2Command", value); },
    WX2GetValue: function (value) { return ask("WX2GetValue", value); }
  });
  try {
    Object.defineProperty(window, "external", { value: external, enumerable: true, writable: false, configurable: @CONFIGURABLE@ });
  } catch (e) {}
})();)JS";
    auto replace = [&script](const std::string& what, const std::string& with) {
        for (size_t at = script.find(what); at != std::string::npos; at = script.find(what, at + with.size()))
            script.replace(at, what.size(), with);
    };
    replace("@TOKEN@", JsonQuote(token));
    replace("@SCHEME@", kExternalScheme);
    // The all-frames version gives way to the top document's own.
    replace("@CONFIGURABLE@", topDocument ? "false" : "true");
    return script;
}

TScriptCall WebKitBrowser::ExternalCallFor(WebKitURISchemeRequest* request, const std::string& method) const
{
    UriPtr uri(g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_QUERY, nullptr));
    if (!uri)
        throw std::runtime_error("Malformed page-script call");
    const char* query = g_uri_get_query(uri.get());
    HashTablePtr params(g_uri_parse_params(query ? query : "", -1, "&", G_URI_PARAMS_NONE, nullptr));
    if (!params)
        throw std::runtime_error("Malformed page-script call");
    auto param = [&params](const char* name) {
        auto* value = static_cast<const char*>(g_hash_table_lookup(params.get(), name));
        return std::string(value ? value : "");
    };
    TScriptCall call;
    call.Method = method == "WX2GetValue" ? TScriptMethod::GetValue : TScriptMethod::Command;
    call.Text = param("v");
    call.CommittedAddress = m_committed;
    call.FromTopDocument = SameSecret(param("t"), m_token) && OriginMatches(RequestOrigin(request), m_committed);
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
    if (method.empty()) {
        Finish(request, 404, "No such method", origin);
        return;
    }
    if (!OnExternalCall) {
        Finish(request, 501, "window.external is not available here", origin);
        return;
    }
    TScriptCall call = ExternalCallFor(request, method);
    TScriptResult result = OnExternalCall(call);
    if (result.Ok)
        Finish(request, 200, call.Method == TScriptMethod::GetValue ? result.Value : std::string(), origin);
    else
        Finish(request, 500, result.Error.empty() ? "The call failed" : result.Error, origin);
}

}
