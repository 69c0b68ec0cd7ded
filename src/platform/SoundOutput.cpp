#include "platform/SoundOutput.h"

#include <filesystem>
#include <gst/gst.h>

#include "platform/CallbackGuard.h"
#include "platform/GObjectPtr.h"

namespace fab {

namespace {

struct GstMessageDeleter {
    void operator()(GstMessage* m) const { gst_message_unref(m); }
};
using GstMessagePtr = std::unique_ptr<GstMessage, GstMessageDeleter>;

// The longest single wait in PlaySync; after each one it looks at the clock again, so it may
// overrun its deadline by about this much.
constexpr GstClockTime PollStep = 50 * GST_MSECOND;

bool IsPlayableFile(const std::string& path)
{
    // The error_code overload reports a failed lookup as false instead of throwing; folders are
    // turned down too.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Null, for an unset variable or an unknown element name, leaves the choice of sink to playbin.
GstElement* MakeAudioSink()
{
    const char* name = g_getenv("WYV_AUDIO_SINK");
    if (!name || !*name)
        return nullptr;
    GstElement* sink = gst_element_factory_make(name, nullptr);
    // A test sink keeps real time, so that a sound lasts as long as it would be heard.
    if (sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync"))
        g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

}

struct SoundOutput::Impl {
    GObjectPtr<GstElement> playbin;
    guint busWatch = 0;
    bool loop = false;
    bool playing = false;
    // Counts upwards for the life of the player; starting another sound doesn't reset it.
    int ended = 0;

    static gboolean on_bus_message(GstBus*, GstMessage* message, gpointer self)
    {
        Guarded("SoundOutput on_bus_message", [&] { static_cast<Impl*>(self)->HandleMessage(message); });
        return G_SOURCE_CONTINUE;
    }

    void HandleMessage(GstMessage* message)
    {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            // Counted before the loop check, so a sound that plays three rounds adds three. A
            // successful seek to 0 leaves playing true; a failed one ends the sound.
            ++ended;
            if (loop && gst_element_seek_simple(playbin.get(), GST_FORMAT_TIME,
                                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0))
                return;
            playing = false;
            break;
        case GST_MESSAGE_ERROR:
            // A broken file is skipped without a word, as a missing one is.
            gst_element_set_state(playbin.get(), GST_STATE_NULL);
            playing = false;
            break;
        default:
            break;
        }
    }

    bool Start(const std::string& path, bool looped)
    {
        // Playbin takes a new uri only once it has been brought down. As this comes before the
        // file check, a missing file still silences the sound that was playing.
        gst_element_set_state(playbin.get(), GST_STATE_NULL);
        playing = false;
        loop = looped;
        if (!IsPlayableFile(path))
            return false;
        GError* error = nullptr;
        GCharPtr uri(gst_filename_to_uri(path.c_str(), &error));
        g_clear_error(&error);
        if (!uri)
            return false;
        g_object_set(playbin.get(), "uri", uri.get(), nullptr);
        if (gst_element_set_state(playbin.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            gst_element_set_state(playbin.get(), GST_STATE_NULL);
            return false;
        }
        playing = true;
        return true;
    }
};

SoundOutput& SoundOutput::Instance()
{
    static SoundOutput output;
    return output;
}

SoundOutput::SoundOutput()
    : m_impl(std::make_unique<Impl>())
{
    gst_init(nullptr, nullptr);
    m_impl->playbin = GObjectPtr<GstElement>::refSink(gst_element_factory_make("playbin", "wave-player"));
    if (!m_impl->playbin)
        return;
    if (GstElement* sink = MakeAudioSink())
        g_object_set(m_impl->playbin.get(), "audio-sink", sink, nullptr);
    GObjectPtr<GstBus> bus(gst_element_get_bus(m_impl->playbin.get()));
    m_impl->busWatch = gst_bus_add_watch(bus.get(), Impl::on_bus_message, m_impl.get());
}

SoundOutput::~SoundOutput()
{
    if (!m_impl->playbin)
        return;
    // The watch holds a raw pointer to Impl, so it goes first; an element must then be in the NULL
    // state before its last reference is dropped.
    if (m_impl->busWatch)
        g_source_remove(m_impl->busWatch);
    gst_element_set_state(m_impl->playbin.get(), GST_STATE_NULL);
}

bool SoundOutput::Play(const std::string& path, bool loop)
{
    return m_impl->playbin && m_impl->Start(path, loop);
}

bool SoundOutput::PlaySync(const std::string& path, std::chrono::milliseconds bound)
{
    if (!m_impl->playbin || !m_impl->Start(path, false))
        return false;
    GObjectPtr<GstBus> bus(gst_element_get_bus(m_impl->playbin.get()));
    const gint64 start = g_get_monotonic_time();
    // Monotonic time is in microseconds, so the default bound of 60 seconds adds 60,000,000.
    gint64 deadline = start + gint64(bound.count()) * 1000;
    bool knowsLength = false;
    for (;;) {
        GstMessagePtr message(gst_bus_timed_pop_filtered(bus.get(), PollStep,
                                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        if (message) {
            const bool ended = GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
            // A message popped here no longer reaches the bus watch, so it is handed on to keep
            // the playing flag and the end count right.
            m_impl->HandleMessage(message.get());
            return ended;
        }
        gint64 length = 0;
        if (!knowsLength && gst_element_query_duration(m_impl->playbin.get(), GST_FORMAT_TIME, &length) && length > 0) {
            knowsLength = true;
            // The length is in nanoseconds and may be known only after playback has begun. A 3
            // second sound gives 3,000,000 + 1,000,000 microseconds, so the deadline drops from 60
            // seconds to 4.
            deadline = std::min(deadline, start + length / 1000 + G_USEC_PER_SEC);
        }
        if (g_get_monotonic_time() >= deadline) {
            Stop();
            return false;
        }
    }
}

void SoundOutput::Stop()
{
    if (!m_impl->playbin)
        return;
    gst_element_set_state(m_impl->playbin.get(), GST_STATE_NULL);
    m_impl->playing = false;
}

bool SoundOutput::Playing() const
{
    return m_impl->playing;
}

int SoundOutput::EndCount() const
{
    return m_impl->ended;
}

}
