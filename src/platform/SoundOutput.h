#pragma once
// The one sound player of the process: a GStreamer playbin. Starting a sound ends the one
// that is playing. The environment variable WYV_AUDIO_SINK, when set, names the audio sink
// element to use (for example "fakesink").
#include <chrono>
#include <memory>
#include <string>

namespace fab {

class SoundOutput {
public:
    static SoundOutput& Instance();
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Starts the file and returns at once; a looped sound repeats until another one starts.
    // False when the file is missing or the player refuses it.
    bool Play(const std::string& path, bool loop);
    // Plays the file to its end, waiting at most the bound (and never longer than the sound
    // plus a second). False when the file is missing, broken or does not end in time.
    bool PlaySync(const std::string& path, std::chrono::milliseconds bound = std::chrono::seconds(60));
    void Stop();
    // True while a sound is playing or about to.
    bool Playing() const;
    // How many sounds have ended by playing to their end (each loop counts).
    int EndCount() const;

private:
    SoundOutput();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
