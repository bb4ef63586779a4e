// Qt Multimedia's players behind the audio player's channel (see audio_output.h).

#include "audio_output.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <map>
#include <memory>

namespace plugins {
namespace {

// Keeps one Qt media player per id, created on first use by setSource or play.
class MediaPlayers final : public AudioOutput {
public:
    void setSource(const std::string& id, const QString& file) override { player(id).setSource(QUrl::fromLocalFile(file)); }
    void play(const std::string& id) override {
        auto& p = player(id);
        // Rewinding first makes play restart a sound that is playing or has finished.
        p.setPosition(0);
        p.play();
    }
    void stop(const std::string& id) override {
        if (auto it = players_.find(id); it != players_.end()) it->second->player.stop();
    }
    void dispose(const std::string& id) override { players_.erase(id); }

private:
    // The output is declared first, so it is destroyed after the player that refers to it.
    struct Player {
        QAudioOutput output;
        QMediaPlayer player;
        Player() { player.setAudioOutput(&output); }
    };

    QMediaPlayer& player(const std::string& id) {
        auto& slot = players_[id];
        if (!slot) slot = std::make_unique<Player>();
        return slot->player;
    }

    std::map<std::string, std::unique_ptr<Player>> players_;
};

}  // namespace
}  // namespace plugins

// Exported C entry that the host resolves by name; the caller owns the returned object.
extern "C" __attribute__((visibility("default"))) plugins::AudioOutput* zorvanta_create_audio_output() {
    return new plugins::MediaPlayers();
}

// Fails the build if this signature drifts from the type the loader casts to.
static_assert(std::is_same_v<decltype(&zorvanta_create_audio_output), plugins::AudioOutputEntry>);
