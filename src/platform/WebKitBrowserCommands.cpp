// The document commands of the web view: print, zoom, find, copy, save, properties.
#include "platform/SystemDialogs.h"
#include "platform/WebKitBrowser.h"
#include "platform/WebKitBrowserPrivate.h"

#include <webkit2/webkit2.h>

#include <algorithm>

namespace fab {

namespace {

// Carries a completion through an asynchronous WebKit call; the browser may be gone by then.
struct SaveContext {
    // Expires together with the browser's m_alive; a save that ends after that drops its callback
    // without calling it.
    std::weak_ptr<WebKitBrowser*> browser;
    std::function<void(const std::string&)> done;
};

void on_web_view_save_finished(GObject* source, GAsyncResult* result, gpointer data)
{
    // Takes back the context that SaveTo released into the call, so it is freed on every path,
    // also when the browser has gone.
    std::unique_ptr<SaveContext> context(static_cast<SaveContext*>(data));
    GError* error = nullptr;
    // The finish call fills error on failure. Its text is copied before the error is cleared, and
    // an empty message tells the callback that the save succeeded.
    webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::string message = error ? error->message : "";
    g_clear_error(&error);
    Guarded("on_web_view_save_finished", [&] {
        if (!context->browser.expired() && context->done)
            context->done(message);
    });
}

// The user data is the address of the browser's m_printing member, not the browser. Resetting it
// drops the operation and lets Print accept the next request.
void on_print_operation_finished(WebKitPrintOperation*, gpointer self)
{
    Guarded("on_print_operation_finished", [&] { static_cast<GObjectPtr<WebKitPrintOperation>*>(self)->reset(); });
}

// Slashes and control characters become underscores, so "a/b" gives "a_b.mht" and an empty title
// gives "page.mht". The unsigned cast keeps the bytes of UTF-8 letters, negative where char is
// signed, from counting as control characters.
std::string SuggestedFileName(const std::string& title)
{
    std::string name;
    for (char c : title)
        name += (c == '/' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    if (name.empty() || name == "." || name == "..")
        name = "page";
    return name + ".mht";
}

}

// Level 2, the initial one, maps to 1.0. Levels outside the table take its nearest end, so 7 gives
// 1.5 and -1 gives 0.6.
double WebKitBrowser::ZoomFactor(int level)
{
    static const double factors[] = {0.6, 0.8, 1.0, 1.2, 1.5};
    return factors[std::clamp(level, 0, 4)];
}

void WebKitBrowser::SetZoom(int level)
{
    TZoomRange range = GetZoomRange();
    // The clamped level is stored, so GetZoom reports the level in effect and not the one asked
    // for.
    m_zoom = std::clamp(level, range.Low, range.High);
    webkit_web_view_set_zoom_level(m_view.get(), ZoomFactor(m_zoom));
}

void WebKitBrowser::Print(bool prompt)
{
    // One print at a time: a further request is ignored until the finished signal or a cancelled
    // dialog empties m_printing.
    if (m_printing)
        return;
    GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(m_view.get()));
    if (m_printSettings)
        webkit_print_operation_set_print_settings(operation.get(), m_printSettings.get());
    if (m_pageSetup)
        webkit_print_operation_set_page_setup(operation.get(), m_pageSetup.get());
    // The operation outlives this call, so the member holds it. The signal is connected before
    // printing starts, so that its end cannot be missed.
    m_printing = std::move(operation);
    g_signal_connect(m_printing.get(), "finished", G_CALLBACK(on_print_operation_finished), &m_printing);
    if (!prompt) {
        webkit_print_operation_print(m_printing.get());
        return;
    }
    // A cancelled dialog starts no print, so the slot is emptied here instead of in the signal
    // handler.
    if (webkit_print_operation_run_dialog(m_printing.get(), ParentWindow()) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        m_printing.reset();
        return;
    }
    // Keeps the choices made in the dialog for the next print, prompted or not. The getter lends
    // its object, hence the extra reference.
    m_printSettings = GObjectPtr<GtkPrintSettings>::ref(webkit_print_operation_get_print_settings(m_printing.get()));
}

void WebKitBrowser::PageSetup()
{
    // The GTK dialog needs a settings object, while the page setup may still be null on first use.
    // The setup it returns is ours to own and goes into later prints.
    if (!m_printSettings)
        m_printSettings = GObjectPtr<GtkPrintSettings>(gtk_print_settings_new());
    m_pageSetup = GObjectPtr<GtkPageSetup>(gtk_print_run_page_setup_dialog(ParentWindow(), m_pageSetup.get(),
                                                                           m_printSettings.get()));
}

void WebKitBrowser::Find()
{
    // The dialog's callback may run after the browser has gone, so it holds a weak reference and
    // then does nothing.
    std::weak_ptr<WebKitBrowser*> alive = m_alive;
    ShowFindDialog(ParentWindow(), [alive](const std::string& text, bool matchCase, bool backwards) {
        auto self = alive.lock();
        if (!self)
            return;
        guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
        if (!matchCase)
            options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
        if (backwards)
            options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
        webkit_find_controller_search(webkit_web_view_get_find_controller((*self)->View()), text.c_str(), options,
                                      G_MAXUINT);
    });
}

void WebKitBrowser::FindText(const std::string& text, bool matchCase, std::function<void(bool)> done)
{
    // Stored before the search starts, for FindFinished to pick up. A second search begun before
    // the first has answered replaces its callback.
    m_findDone = std::move(done);
    guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (!matchCase)
        options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
    webkit_find_controller_search(webkit_web_view_get_find_controller(m_view.get()), text.c_str(), options, G_MAXUINT);
}

void WebKitBrowser::FindFinished(bool found)
{
    // The member is emptied before the call, so each callback runs at most once and may itself
    // start a new FindText without losing the new callback.
    auto done = std::exchange(m_findDone, nullptr);
    if (done)
        done(found);
}

void WebKitBrowser::Copy()
{
    webkit_web_view_execute_editing_command(m_view.get(), WEBKIT_EDITING_COMMAND_COPY);
}

void WebKitBrowser::SelectAll()
{
    webkit_web_view_execute_editing_command(m_view.get(), WEBKIT_EDITING_COMMAND_SELECT_ALL);
}

void WebKitBrowser::SaveAs()
{
    auto file = RunSavePageDialog(ParentWindow(), SuggestedFileName(LocationName()));
    // A dismissed dialog gives no name and nothing is saved. The null callback is allowed, as the
    // completion checks for it.
    if (file)
        SaveTo(*file, nullptr);
}

void WebKitBrowser::SaveTo(const std::string& fileName, std::function<void(const std::string&)> done)
{
    GObjectPtr<GFile> file(g_file_new_for_path(fileName.c_str()));
    auto context = std::make_unique<SaveContext>(SaveContext{m_alive, std::move(done)});
    // Ownership of the context passes to the completion handler, which frees it.
    webkit_web_view_save_to_file(m_view.get(), file.get(), WEBKIT_SAVE_MODE_MHTML, nullptr, on_web_view_save_finished,
                                 context.release());
}

void WebKitBrowser::ShowProperties()
{
    std::string type;
    // A view without a main resource, or one with no response yet, leaves the type empty.
    if (WebKitWebResource* resource = webkit_web_view_get_main_resource(m_view.get())) {
        if (WebKitURIResponse* response = webkit_web_resource_get_response(resource)) {
            const gchar* mime = webkit_uri_response_get_mime_type(response);
            type = mime ? mime : "";
        }
    }
    const gchar* title = webkit_web_view_get_title(m_view.get());
    ShowPropertiesDialog(ParentWindow(), {{"Title:", title ? title : ""}, {"Address:", m_committed}, {"Type:", type}});
}

void WebKitBrowser::ShowOptions()
{
    ShowOptionsDialog(ParentWindow(), m_settings);
}

}
