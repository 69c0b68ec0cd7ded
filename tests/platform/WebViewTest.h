/*
 * Gives tests a live WebKit view in a GTK window and turns its asynchronous events into vectors
 * they can compare. SetUp creates the browser, hooks its callbacks and then shows its widget;
 * Load, WaitForLoad and RunJs spin the main loop until the awaited result is in. The event vectors
 * only grow here, so a test waits for more entries than a count it took earlier.
 */
#pragma once
// A fixture in the manner of WebKitGTK's own WebViewTest: a real view in a shown window,
// pages from a local server, every event the browser raises recorded.
#include "support/GtkTestUtils.h"
#include "support/LocalHttpServer.h"
#include "support/ScratchDir.h"
#include "platform/SettingsStore.h"
#include "platform/WebKitBrowser.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

namespace fab::test {

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGtk());
        browser = std::make_unique<WebKitBrowser>(&settings);
        Record(*browser);
        window = ShowInWindow(browser->Widget());
    }

    void TearDown() override
    {
        // The browser is dropped before the window that holds its widget. `window` is still null
        // when SetUp stopped early.
        browser.reset();
        if (window)
            gtk_widget_destroy(window);
    }

    void Record(TWebBrowser& b)
    {
        // `decide` works on the arguments by reference and runs first, so the recorded copy
        // includes its changes.
        b.OnBeforeNavigate = [this](TBeforeNavigate& args) {
            if (decide)
                decide(args);
            navigations.push_back(args);
        };
        b.OnTitleChange = [this](const std::string& t) { titles.push_back(t); };
        b.OnStatusTextChange = [this](const std::string& s) { statuses.push_back(s); };
        b.OnDocumentComplete = [this](const std::string& url) { completed.push_back(url); };
        // A command other than CSC_NAVIGATEBACK is taken to be about going forward.
        b.OnCommandStateChange = [this](int command, bool enable) {
            (command == CSC_NAVIGATEBACK ? canBack : canForward) = enable;
        };
    }

    // Navigates and waits until the document is complete.
    bool Load(const std::string& url, TNavigateOptions options = {})
    {
        size_t before = completed.size();
        browser->Navigate(url, options);
        return SpinUntil([&] { return completed.size() > before && !browser->Busy(); });
    }

    // `before` must be the size of `completed` from before the action that starts the load, or a
    // quick load would be missed.
    bool WaitForLoad(size_t before)
    {
        return SpinUntil([&] { return completed.size() > before && !browser->Busy(); });
    }

    // Runs a script in the page and gives its result as text ("<error: ...>" on failure).
    std::string RunJs(const std::string& script, WebKitBrowser* in = nullptr)
    {
        // The callback reaches this struct through the user data pointer and sets `done` last,
        // when the text is complete.
        struct Result {
            bool done = false;
            std::string text;
        } result;
        WebKitWebView* view = (in ? in : browser.get())->View();
        webkit_web_view_evaluate_javascript(
            view, script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* async, gpointer data) {
                auto* r = static_cast<Result*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error);
                // On failure there is an error and no value, so the value is released only in the
                // other branch.
                if (error) {
                    r->text = std::string("<error: ") + error->message + ">";
                    g_error_free(error);
                } else {
                    char* text = jsc_value_to_string(value);
                    r->text = text ? text : "";
                    g_free(text);
                    g_object_unref(value);
                }
                r->done = true;
            },
            &result);
        SpinUntil([&] { return result.done; });
        return result.text;
    }

    LocalHttpServer server;
    ScratchDir scratch;
    // Order matters: the settings path comes from `scratch` above, and the browser below keeps a
    // pointer to the settings, so it is destroyed before them.
    TSettingsStore settings{(scratch.path() / "settings.ini").string()};
    std::unique_ptr<WebKitBrowser> browser;
    GtkWidget* window = nullptr;
    std::function<void(TBeforeNavigate&)> decide;
    std::vector<TBeforeNavigate> navigations;
    std::vector<std::string> titles;
    std::vector<std::string> statuses;
    std::vector<std::string> completed;
    bool canBack = false;
    bool canForward = false;
};

}
