#pragma once

namespace engine {
class PluginRegistrar;
}

namespace plugins {

// Channel "zorvanta/audio_player": setSource {player, asset}, play {player},
// stop {player}, dispose {player}. Players are named by the module. Without an
// audio device the sound plays silently; nothing waits for the device.
inline constexpr const char* kAudioPlayerChannel = "zorvanta/audio_player";

void AudioPlayerPluginRegister(engine::PluginRegistrar& registrar);

}  // namespace plugins
