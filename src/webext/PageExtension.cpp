// The program's web process extension: window.external, window.close and window.open of
// every frame, as native functions that ask the program over its private channel.
//
// Nothing of the channel is reachable from a page: the functions hold no secret, and what a
// call says of its caller (its page, whether its frame is the main frame, whether the
// document it was made for is still the one its frame holds) comes from the engine, never
// from the page. Each function is bound to the document it was made for: a serial taken when
// its frame's window object was cleared for that document. A page that keeps another
// document's function and calls it later calls with that document's rights, and once that
// document is gone from its frame, with none.
#include "webext/ChannelClient.h"

// Header-only holders: this library does not link the program's platform code.
#include "platform/GObjectPtr.h"

#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <string>

namespace {

using fab::channel::TRequestKind;

constexpr const char* kSerialKey = "fab-document-serial";

std::unique_ptr<fab::TChannelClient> Channel;
guint64 LastSerial = 0;

// What a function knows of the document it was made for.
struct TBinding {
    GWeakRef Frame;
    guint64 Page = 0;
    guint64 Serial = 0;
    bool MainFrame = false;

    TBinding(WebKitFrame* frame, guint64 page, guint64 serial)
        : Page(page), Serial(serial), MainFrame(webkit_frame_is_main_frame(frame))
    {
        g_weak_ref_init(&Frame, frame);
    }
    ~TBinding() { g_weak_ref_clear(&Frame); }
    TBinding(const TBinding&) = delete;
    TBinding& operator=(const TBinding&) = delete;

    // The frame, while it still holds this document.
    bool Current()
    {
        const fab::GObjectPtr<GObject> frame(static_cast<GObject*>(g_weak_ref_get(&Frame)));
        return frame && GPOINTER_TO_SIZE(g_object_get_data(frame.get(), kSerialKey)) == Serial;
    }
};

// The document a frame holds now, as each of its functions is bound to it.
struct TDocument {
    WebKitFrame* Frame;
    guint64 Page;
    guint64 Serial;
};

void FreeBinding(gpointer binding)
{
    std::unique_ptr<TBinding>(static_cast<TBinding*>(binding));
}

// Asks the program and throws the program's refusal into the page.
JSCValue* Ask(TBinding& binding, TRequestKind kind, const std::string& text, bool returnText)
{
    JSCContext* context = jsc_context_get_current();
    fab::TChannelReply reply;
    if (!Channel || !Channel->Ask(kind, binding.Page, binding.Serial, binding.MainFrame, binding.Current(), text, reply)) {
        jsc_context_throw(context, "The program does not answer");
        return jsc_value_new_undefined(context);
    }
    if (!reply.Ok) {
        jsc_context_throw(context, reply.Text.empty() ? "The call failed" : reply.Text.c_str());
        return jsc_value_new_undefined(context);
    }
    return returnText ? jsc_value_new_string(context, reply.Text.c_str()) : jsc_value_new_undefined(context);
}

// The text of an argument: nothing, undefined and null give the empty text; a value whose
// conversion throws fails the call with that exception.
bool ArgumentText(GPtrArray* args, guint index, std::string& text)
{
    text.clear();
    if (!args || index >= args->len)
        return true;
    JSCValue* value = static_cast<JSCValue*>(g_ptr_array_index(args, index));
    if (jsc_value_is_undefined(value) || jsc_value_is_null(value))
        return true;
    JSCContext* context = jsc_value_get_context(value);
    jsc_context_clear_exception(context);
    const fab::GCharPtr converted(jsc_value_to_string(value));
    if (jsc_context_get_exception(context))
        return false;
    const fab::GCharPtr valid(g_utf8_make_valid(converted ? converted.get() : "", -1));
    text = valid.get();
    return true;
}

JSCValue* CallWithText(GPtrArray* args, gpointer data, TRequestKind kind, bool returnText)
{
    std::string text;
    if (!ArgumentText(args, 0, text))
        return jsc_value_new_undefined(jsc_context_get_current());
    return Ask(*static_cast<TBinding*>(data), kind, text, returnText);
}

JSCValue* on_wx2command(GPtrArray* args, gpointer data)
{
    return CallWithText(args, data, TRequestKind::Command, false);
}

JSCValue* on_wx2getvalue(GPtrArray* args, gpointer data)
{
    return CallWithText(args, data, TRequestKind::GetValue, true);
}

// The function a wrapper stands in for, kept with the frame for the frame's document.
std::string OriginalKey(const char* name)
{
    return std::string("fab-original-") + name;
}

fab::GObjectPtr<JSCValue> OriginalOf(TBinding& binding, const char* name)
{
    const fab::GObjectPtr<GObject> frame(static_cast<GObject*>(g_weak_ref_get(&binding.Frame)));
    if (!frame || !binding.Current())
        return {};
    return fab::GObjectPtr<JSCValue>::ref(static_cast<JSCValue*>(g_object_get_data(frame.get(), OriginalKey(name).c_str())));
}

// Calls the original with the wrapper's arguments and passes its exception on.
JSCValue* CallOriginal(JSCValue* original, GPtrArray* args)
{
    JSCContext* context = jsc_context_get_current();
    JSCValue* result = jsc_value_function_callv(original, args ? args->len : 0,
                                                args ? reinterpret_cast<JSCValue**>(args->pdata) : nullptr);
    if (auto failure = fab::GObjectPtr<JSCException>::ref(jsc_context_get_exception(context))) {
        jsc_context_clear_exception(context);
        jsc_context_throw_exception(context, failure.get());
    }
    return result ? result : jsc_value_new_undefined(context);
}

// WebKit itself passes a page's close request on only for the first page of a window or a
// window opened by script; the program closes the window of its committed top document
// whatever its history, and leaves every other close to WebKit.
JSCValue* on_window_close(GPtrArray* args, gpointer data)
{
    auto& binding = *static_cast<TBinding*>(data);
    JSCContext* context = jsc_context_get_current();
    fab::TChannelReply reply;
    if (binding.MainFrame && Channel
        && Channel->Ask(TRequestKind::Close, binding.Page, binding.Serial, true, binding.Current(), {}, reply) && reply.Ok
        && reply.Text == fab::channel::kClosingAnswer)
        return jsc_value_new_undefined(context);
    const fab::GObjectPtr<JSCValue> original = OriginalOf(binding, "close");
    if (!original)
        return jsc_value_new_undefined(context);
    return CallOriginal(original.get(), args);
}

// The features reach the program while this very call asks for its window, so they go to
// no other window.
JSCValue* on_window_open(GPtrArray* args, gpointer data)
{
    auto& binding = *static_cast<TBinding*>(data);
    JSCContext* context = jsc_context_get_current();
    const fab::GObjectPtr<JSCValue> original = OriginalOf(binding, "open");
    if (!original)
        return jsc_value_new_null(context);
    std::string features;
    if (!ArgumentText(args, 2, features))
        return jsc_value_new_undefined(context);
    fab::TChannelReply reply;
    const bool told = Channel && Channel->Ask(TRequestKind::OpenBegin, binding.Page, binding.Serial, binding.MainFrame, true,
                                              features, reply);
    JSCValue* opened = CallOriginal(original.get(), args);
    if (told)
        Channel->Ask(TRequestKind::OpenEnd, binding.Page, binding.Serial, binding.MainFrame, true, {}, reply);
    return opened;
}

JSCValue* MakeFunction(JSCContext* context, const char* name, JSCValue* (*body)(GPtrArray*, gpointer), const TDocument& document)
{
    auto binding = std::make_unique<TBinding>(document.Frame, document.Page, document.Serial);
    return jsc_value_new_function_variadic(context, name, G_CALLBACK(body), binding.release(), FreeBinding, JSC_TYPE_VALUE);
}

void SetOwnProperty(JSCValue* object, const char* name, JSCValue* value, bool configurable)
{
    int flags = JSC_VALUE_PROPERTY_ENUMERABLE;
    if (configurable)
        flags |= JSC_VALUE_PROPERTY_CONFIGURABLE;
    jsc_value_object_define_property_data(object, name, static_cast<JSCValuePropertyFlags>(flags), value);
}

// The window's own function goes into the frame's keeping (until the frame's next document
// or its end) and the wrapper takes its place. A window kept from the frame's first, empty
// document still holds the wrapper made then, which must not become its own original.
void Wrap(JSCContext* context, JSCValue* global, const char* name, JSCValue* (*body)(GPtrArray*, gpointer),
          const TDocument& document)
{
    GObject* frame = G_OBJECT(document.Frame);
    const std::string wrapperKey = std::string("fab-wrapper-") + name;
    const fab::GObjectPtr<JSCValue> own(jsc_value_object_get_property(global, name));
    if (jsc_value_is_function(own.get()) && own.get() != g_object_get_data(frame, wrapperKey.c_str()))
        g_object_set_data_full(frame, OriginalKey(name).c_str(), g_object_ref(own.get()), g_object_unref);
    const fab::GObjectPtr<JSCValue> wrapper(MakeFunction(context, name, body, document));
    SetOwnProperty(global, name, wrapper.get(), true);
    g_object_set_data_full(frame, wrapperKey.c_str(), g_object_ref(wrapper.get()), g_object_unref);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer)
{
    const guint64 serial = ++LastSerial;
    g_object_set_data(G_OBJECT(frame), kSerialKey, GSIZE_TO_POINTER(serial));
    const TDocument document{frame, webkit_web_page_get_id(page), serial};
    const bool mainFrame = webkit_frame_is_main_frame(frame);
    if (mainFrame && Channel) {
        const char* uri = webkit_frame_get_uri(frame);
        Channel->Tell(TRequestKind::Announce, document.Page, serial, uri ? uri : "");
    }

    const fab::GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
    const fab::GObjectPtr<JSCValue> global(jsc_context_get_global_object(context.get()));
    const fab::GObjectPtr<JSCValue> external(jsc_value_new_object(context.get(), nullptr, nullptr));
    const fab::GObjectPtr<JSCValue> command(MakeFunction(context.get(), "WX2Command", on_wx2command, document));
    const fab::GObjectPtr<JSCValue> getValue(MakeFunction(context.get(), "WX2GetValue", on_wx2getvalue, document));
    SetOwnProperty(external.get(), "WX2Command", command.get(), false);
    SetOwnProperty(external.get(), "WX2GetValue", getValue.get(), false);
    // Configurable, so that a window kept from the frame's first, empty document gets the
    // next document's object too.
    SetOwnProperty(global.get(), "external", external.get(), true);
    if (mainFrame)
        Wrap(context.get(), global.get(), "close", on_window_close, document);
    Wrap(context.get(), global.get(), "open", on_window_open, document);
    jsc_context_clear_exception(context.get());
}

}

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*, const GVariant* data)
{
    if (!data || !g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE(fab::channel::kInitType)))
        return;
    const gchar* path = nullptr;
    const gchar* secret = nullptr;
    g_variant_get(const_cast<GVariant*>(data), "(&s&s)", &path, &secret);
    Channel = std::make_unique<fab::TChannelClient>(path, secret);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}
