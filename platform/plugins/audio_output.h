#pragma once

// The sound output behind the audio player's channel. It is Qt Multimedia's, in a
// library of its own (audio_output.cpp) that the plug-in opens on the first sound a
// page prepares or plays: the program does not map Qt Multimedia, the audio server's
// client and the network module they bring before anything sounds.

#include <QString>

#include <string>

namespace plugins {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // A player is made on its first use, from the start, and lives until disposed.
    virtual void setSource(const std::string& player, const QString& file) = 0;
    virtual void play(const std::string& player) = 0;  // from the start
    virtual void stop(const std::string& player) = 0;
    virtual void dispose(const std::string& player) = 0;
};

// The library's entry and its type. Both sides come from the same build.
inline constexpr const char* kAudioOutputEntry = "zorvanta_create_audio_output";
using AudioOutputEntry = AudioOutput* (*)();

}  // namespace plugins
