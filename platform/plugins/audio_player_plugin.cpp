#include "audio_player_plugin.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <map>
#include <memory>

#include "asset_path.h"
#include "error.h"
#include "messenger.h"
#include "plugin_registrar.h"
#include "wire_format.h"

namespace plugins {
namespace {

class AudioPlayers {
public:
    explicit AudioPlayers(std::filesystem::path assets) : assets_(std::move(assets)) {}

    void handle(const std::string& method, const cloud::Value& args, const engine::MethodResult& result) {
        const std::string& id = cloud::wire::textField(args, "player");
        if (method == "setSource") {
            const auto file = assetFile(assets_, cloud::wire::textField(args, "asset"));
            std::error_code ec;
            if (!file || !std::filesystem::is_regular_file(*file, ec)) {
                result.error(cloud::code::kNotFound, "No such sound asset: " + cloud::wire::textField(args, "asset"));
                return;
            }
            player(id).setSource(QUrl::fromLocalFile(QString::fromStdString(file->string())));
            result.success();
        } else if (method == "play") {
            auto& p = player(id);
            p.setPosition(0);
            p.play();
            result.success();
        } else if (method == "stop") {
            if (auto it = players_.find(id); it != players_.end()) it->second->player.stop();
            result.success();
        } else if (method == "dispose") {
            players_.erase(id);
            result.success();
        } else {
            result.notImplemented();
        }
    }

private:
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

    std::filesystem::path assets_;
    std::map<std::string, std::unique_ptr<Player>> players_;
};

}  // namespace

void AudioPlayerPluginRegister(engine::PluginRegistrar& registrar) {
    auto players = std::make_shared<AudioPlayers>(registrar.assetsFolder());
    registrar.keep(players);
    registrar.messenger().setMethodHandler(kAudioPlayerChannel,
                                           [p = players.get()](const std::string& method, const cloud::Value& args,
                                                               engine::MethodResult result) { p->handle(method, args, result); });
}

}  // namespace plugins
