// window.external, the bridge between a view's pages and the program.
//
// The program's web process extension defines window.external in every frame, with native
// functions that ask the program over its private channel (PageChannel.h); nothing of the
// bridge lives in a page's realm. A call says what the engine knows of its caller: its page,
// whether its frame is the main frame, and whether the document the function was made for is
// still the one its frame holds. Which document of which web process is the view's committed
// top document, and its verdict, the view's bridge keeps (PageBridge.h).
// - Whether the top document is a local page is judged once, when it commits, and the verdict
//   stays with it. Load failures show an escaped error page of ours, which is never local.
// - Only the committed top document gets its verdict; a frame gets a restricted call, and a
//   document that its frame or its view has left behind gets nothing.
#include "platform/WebKitBrowser.h"
#include "platform/WebKitBrowserPrivate.h"
#include "platform/LocalPage.h"
#include "platform/PageChannel.h"
#include "platform/ProcessFolders.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace fab {

namespace {

using channel::TRequestKind;

// The browsers of this program, for the channel to find a call's view by its page.
std::vector<WebKitBrowser*>& Browsers()
{
    static std::vector<WebKitBrowser*> browsers;
    return browsers;
}

WebKitBrowser* BrowserOfPage(guint64 page)
{
    for (WebKitBrowser* browser : Browsers())
        if (webkit_web_view_get_page_id(browser->View()) == page)
            return browser;
    return nullptr;
}

void on_page_channel_request(const TChannelPeer* peer, const TChannelRequest& request, TChannelAnswer answer)
{
    WebKitBrowser* browser = BrowserOfPage(request.Page);
    if (!browser) {
        if (request.Kind != TRequestKind::Announce)
            answer(false, "This view offers no external object");
        return;
    }
    browser->ChannelRequest(peer, request, std::move(answer));
}

}

void EnsurePageChannel()
{
    static bool connected = false;
    if (connected)
        return;
    TPageChannel& channel = TPageChannel::Get();
    channel.SetHandler(on_page_channel_request);
    channel.SetPeerGoneHandler([](const TChannelPeer* peer) {
        for (WebKitBrowser* browser : Browsers())
            browser->ChannelPeerGone(peer);
    });
    connected = true;
}

void WebKitBrowser::JoinPageChannel()
{
    EnsurePageChannel();
    Browsers().push_back(this);
}

void WebKitBrowser::LeavePageChannel()
{
    std::erase(Browsers(), this);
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

void WebKitBrowser::ChannelRequest(const TChannelPeer* peer, const TChannelRequest& request, TChannelAnswer answer)
{
    const TBridgeCaller caller{peer, request.Serial, request.MainFrame, request.Current};
    std::weak_ptr<WebKitBrowser*> alive = m_alive;
    auto whenKnown = [&](auto then) {
        m_bridge.WhenKnown(caller, [alive, request, answer, then](TCallerRights rights) mutable {
            auto self = alive.lock();
            if (!self) {
                answer(false, "The page's view has gone");
                return;
            }
            then(**self, rights, request, answer);
        });
    };
    switch (request.Kind) {
    case TRequestKind::Announce:
        if (request.MainFrame)
            m_bridge.Announce(peer, request.Serial, request.Text);
        return;
    case TRequestKind::Command:
    case TRequestKind::GetValue:
        whenKnown([](WebKitBrowser& self, TCallerRights rights, const TChannelRequest& r, TChannelAnswer& a) {
            self.AnswerCall(r, rights, a);
        });
        return;
    case TRequestKind::Close:
        // The extension leaves a close the program does not carry out to WebKit.
        whenKnown([](WebKitBrowser& self, TCallerRights rights, const TChannelRequest&, TChannelAnswer& a) {
            const bool closing = rights == TCallerRights::TopDocument;
            a(true, closing ? channel::kClosingAnswer : "");
            if (closing)
                self.ScheduleClose();
        });
        return;
    case TRequestKind::OpenBegin:
        whenKnown([](WebKitBrowser& self, TCallerRights rights, const TChannelRequest& r, TChannelAnswer& a) {
            self.m_openFeatures = rights != TCallerRights::None ? r.Text : std::string();
            a(true, {});
        });
        return;
    case TRequestKind::OpenEnd:
        m_openFeatures.clear();
        answer(true, {});
        return;
    }
    answer(false, "No such call");
}

void WebKitBrowser::ChannelPeerGone(const TChannelPeer* peer)
{
    m_bridge.Forget(peer);
}

// Running the command may end this browser (a page's "Close"): the answer needs nothing of it.
void WebKitBrowser::AnswerCall(const TChannelRequest& request, TCallerRights rights, TChannelAnswer& answer)
{
    if (rights == TCallerRights::None) {
        answer(false, "This document may not call window.external");
        return;
    }
    if (!OnExternalCall) {
        answer(false, "window.external is not available here");
        return;
    }
    TScriptCall call;
    call.Method = request.Kind == TRequestKind::GetValue ? TScriptMethod::GetValue : TScriptMethod::Command;
    call.Text = request.Text;
    call.FromTopDocument = rights == TCallerRights::TopDocument;
    call.CommittedAddress = m_committed;
    call.LocalPage = call.FromTopDocument && m_bridge.CommittedLocal();
    call.Browser = this;
    const TScriptResult result = OnExternalCall(call);
    if (result.Ok)
        answer(true, call.Method == TScriptMethod::GetValue ? result.Value : std::string());
    else
        answer(false, result.Error.empty() ? "The call failed" : result.Error);
}

// A new top-level document: its verdict is taken now.
void WebKitBrowser::CommitDocument(const std::string& address)
{
    m_bridge.Commit(address, JudgeCommittedDocument(address));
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
        m_bridge.Revoke();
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

}
