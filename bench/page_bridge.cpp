// The cost of one window.external call, side by side in one run: WX2GetValue from a project
// page loaded from a local file in the program's own browser (a native function of our web
// process extension that asks the program over its channel), against a bare WebKitGTK view
// whose page asks a custom URI scheme of the same process with a synchronous XMLHttpRequest,
// answered at once by the scheme's handler. Each page times its own calls with
// performance.now(); the rounds alternate between the two, and the medians are compared.
// The target: a call at most a quarter of the scheme's round trip.
// Run on a display: scripts/with-xvfb build/bench/bench_page_bridge [calls per round] [rounds]
#include "BenchSupport.h"
#include "platform/ProcessFolders.h"
#include "platform/WebKitBrowser.h"
#include "support/GtkTestUtils.h"
#include "support/ScratchDir.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using fab::bench::Median;

constexpr const char* kScheme = "bench-scheme";
constexpr int DefaultCalls = 2000;
constexpr int DefaultRounds = 7;
constexpr int WarmUpCalls = 300;
constexpr double Target = 0.25;
constexpr int LoadTimeoutMs = 20000;
constexpr int RoundTimeoutMs = 120000;

// Both pages answer bench(n) with the microseconds one call took, over n calls, and fail when
// an answer is not the value asked for.
std::string Page(const std::string& call)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Bridge bench</title></head><body><script>\n"
           "function ask(text) { "
        + call
        + " }\n"
          "function bench(n) {\n"
          "  var start = performance.now();\n"
          "  for (var i = 0; i < n; ++i) {\n"
          "    var answer = ask('x');\n"
          "    if (answer !== 'value of x') throw new Error('wrong answer: ' + answer);\n"
          "  }\n"
          "  return (performance.now() - start) * 1000 / n;\n"
          "}\n"
          "</script></body></html>";
}

const std::string kBridgeCall = "return window.external.WX2GetValue(text);";
const std::string kSchemeCall = "var r = new XMLHttpRequest(); r.open('GET', 'bench-scheme://value/' + "
                                "encodeURIComponent(text), false); r.send(); return r.responseText;";

// Answers at once, from the handler, with the value the address names.
void OnBenchSchemeRequest(WebKitURISchemeRequest* request, gpointer)
{
    const char* path = webkit_uri_scheme_request_get_path(request);
    fab::GCharPtr text(g_uri_unescape_string(path && *path == '/' ? path + 1 : "", nullptr));
    const std::string body = std::string("value of ") + (text ? text.get() : "");
    fab::GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(g_strdup(body.c_str()),
                                                                            static_cast<gssize>(body.size()), g_free));
    fab::GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
    webkit_uri_scheme_response_set_content_type(response.get(), "text/plain");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Every answer is asked for afresh, as a call's would be.
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The scheme lives on the default context, so it is registered before any web process starts.
void RegisterBenchScheme()
{
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, kScheme, OnBenchSchemeRequest, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context),
                                                                kScheme);
}

void OnBareLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer finished)
{
    if (event == WEBKIT_LOAD_FINISHED)
        *static_cast<bool*>(finished) = true;
}

// Runs bench(calls) in the view's page: the microseconds a call, or nothing with the reason.
std::optional<double> RunRound(WebKitWebView* view, int calls, std::string& error)
{
    struct TResult {
        bool Done = false;
        std::optional<double> Micros;
        std::string Error;
    };
    // The callback keeps its own share: a round given up on may still answer later.
    auto result = std::make_shared<TResult>();
    const std::string script = "bench(" + std::to_string(calls) + ")";
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
            std::unique_ptr<std::shared_ptr<TResult>> share(static_cast<std::shared_ptr<TResult>*>(data));
            TResult& r = **share;
            GError* failure = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &failure);
            if (failure) {
                r.Error = failure->message;
                g_error_free(failure);
            } else {
                if (jsc_value_is_number(value))
                    r.Micros = jsc_value_to_double(value);
                else
                    r.Error = "the page gave no time";
                g_object_unref(value);
            }
            r.Done = true;
        },
        new std::shared_ptr<TResult>(result));
    if (!fab::test::SpinUntil([&] { return result->Done; }, RoundTimeoutMs)) {
        error = "the round took longer than " + std::to_string(RoundTimeoutMs) + " ms";
        return std::nullopt;
    }
    error = result->Error;
    return result->Micros;
}

struct TCandidate {
    const char* Name;
    WebKitWebView* View;
    std::vector<double> Micros;
};

int Run(int calls, int rounds)
{
    fab::test::ScratchDir dir;
    fab::BaseDir = dir.path().string() + "/";
    const auto bridgePage = dir.write("bridge.html", Page(kBridgeCall));
    const auto schemePage = dir.write("scheme.html", Page(kSchemeCall));

    auto browser = std::make_unique<fab::WebKitBrowser>();
    browser->OnExternalCall = [](const fab::TScriptCall& call) {
        return call.Method == fab::TScriptMethod::GetValue ? fab::TScriptResult::Success("value of " + call.Text)
                                                           : fab::TScriptResult::Success();
    };
    bool bridgeLoaded = false;
    browser->OnDocumentComplete = [&](const std::string&) { bridgeLoaded = true; };
    GtkWidget* bridgeWindow = fab::test::ShowInWindow(browser->Widget());

    GtkWidget* bare = webkit_web_view_new();
    bool bareLoaded = false;
    g_signal_connect(bare, "load-changed", G_CALLBACK(OnBareLoadChanged), &bareLoaded);
    GtkWidget* bareWindow = fab::test::ShowInWindow(bare);

    browser->Navigate(bridgePage.string());
    fab::GCharPtr schemeUri(g_filename_to_uri(schemePage.c_str(), nullptr, nullptr));
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(bare), schemeUri.get());
    int status = 1;
    if (!fab::test::SpinUntil([&] { return bridgeLoaded && !browser->Busy() && bareLoaded; }, LoadTimeoutMs)) {
        std::fprintf(stderr, "the pages did not load within %d ms\n", LoadTimeoutMs);
    } else {
        std::vector<TCandidate> candidates = {
            {"window.external.WX2GetValue (fabrikor)", browser->View(), {}},
            {"synchronous XMLHttpRequest to a custom scheme (bare WebKitGTK)", WEBKIT_WEB_VIEW(bare), {}},
        };
        bool ok = true;
        for (int round = -1; ok && round < rounds; ++round) {
            for (TCandidate& c : candidates) {
                std::string error;
                const std::optional<double> micros = RunRound(c.View, round < 0 ? WarmUpCalls : calls, error);
                if (!micros) {
                    std::fprintf(stderr, "%s: %s\n", c.Name, error.c_str());
                    ok = false;
                    break;
                }
                if (round >= 0)
                    c.Micros.push_back(*micros);
            }
        }
        if (ok) {
            std::printf("%d calls a round, %d rounds, alternating; microseconds a call as the pages timed them\n",
                        calls, rounds);
            for (const TCandidate& c : candidates) {
                std::printf("  %-64s median %7.2f us  (", c.Name, Median(c.Micros));
                for (size_t i = 0; i < c.Micros.size(); ++i)
                    std::printf("%s%.1f", i ? " " : "", c.Micros[i]);
                std::printf(")\n");
            }
            const double ratio = Median(candidates[0].Micros) / Median(candidates[1].Micros);
            std::printf("  ratio bridge / custom scheme: %.3f (target at most %.2f: %s)\n", ratio, Target,
                        ratio <= Target ? "met" : "missed");
            status = 0;
        }
    }
    browser.reset();
    gtk_widget_destroy(bridgeWindow);
    gtk_widget_destroy(bareWindow);
    fab::BaseDir.clear();
    return status;
}

}

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bench_page_bridge needs a display (run it through scripts/with-xvfb)\n");
        return 1;
    }
    const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultCalls;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : DefaultRounds;
    try {
        RegisterBenchScheme();
        const int status = Run(calls, rounds);
        fab::RemovePageChannelFolder();
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_page_bridge: %s\n", e.what());
        fab::RemovePageChannelFolder();
        return 1;
    }
}
