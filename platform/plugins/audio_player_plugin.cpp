/*
 * Serves the audio player channel, where each call names a player id. setSource first resolves the
 * asset inside the assets folder. The Qt Multimedia output library is loaded by the first
 * setSource or play that gets that far. Once a failure reason is recorded, later calls repeat it
 * instead of retrying. stop and dispose succeed without loading anything. The registrar keeps the
 * players alive, and the handler holds only a raw pointer to them.
 */
#include "audio_player_plugin.h"

#include <QCoreApplication>
#include <QLibrary>

#include <memory>

#include "asset_path.h"
#include "audio_output.h"
#include "error.h"
#include "messenger.h"
#include "plugin_registrar.h"
#include "wire_format.h"

namespace plugins {
namespace {

// Opens the audio output's library beside the program, once; null (and why) when it cannot.
std::unique_ptr<AudioOutput> openAudioOutput(std::string& whyNot) {
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/" ZORVANTA_AUDIO_OUTPUT_MODULE));
    // Never unloaded: Qt Multimedia keeps threads and caches until the process ends.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    // resolve loads the library when needed; a missing file and a missing symbol both end here
    // with Qt's error text.
    auto entry = reinterpret_cast<AudioOutputEntry>(library.resolve(kAudioOutputEntry));
    if (!entry) {
        whyNot = library.errorString().toStdString();
        return nullptr;
    }
    return std::unique_ptr<AudioOutput>(entry());
}

class AudioPlayers {
public:
    explicit AudioPlayers(std::filesystem::path assets) : assets_(std::move(assets)) {}

    void handle(const std::string& method, const cloud::Value& args, const engine::MethodResult& result) {
        const std::string& id = cloud::wire::textField(args, "player");
        if (method == "setSource") {
            const auto file = assetFile(assets_, cloud::wire::textField(args, "asset"));
            std::error_code ec;
            // A name leaving the folder, a missing file or a directory all answer not found; the
            // error_code form keeps is_regular_file from throwing.
            if (!file || !std::filesystem::is_regular_file(*file, ec)) {
                result.error(cloud::code::kNotFound, "No such sound asset: " + cloud::wire::textField(args, "asset"));
                return;
            }
            // Checked after the asset, so a bad name is reported even when sound is unavailable.
            if (!ready(result)) return;
            output_->setSource(id, QString::fromStdString(file->string()));
            result.success();
        } else if (method == "play") {
            if (!ready(result)) return;
            output_->play(id);
            result.success();
        } else if (method == "stop") {
            if (output_) output_->stop(id);  // nothing plays before the output is there
            result.success();
        } else if (method == "dispose") {
            if (output_) output_->dispose(id);
            result.success();
        } else {
            result.notImplemented();
        }
    }

private:
    // The output, opened on the first sound; answers the request with the reason when it cannot be.
    bool ready(const engine::MethodResult& result) {
        // A non-empty whyNot_ marks an earlier failure, so loading is not tried again.
        if (!output_ && whyNot_.empty()) output_ = openAudioOutput(whyNot_);
        if (!output_) result.error(cloud::code::kUnavailable, "Sound cannot be played: " + whyNot_);
        return output_ != nullptr;
    }

    std::filesystem::path assets_;
    std::unique_ptr<AudioOutput> output_;
    std::string whyNot_;
};

}  // namespace

void AudioPlayerPluginRegister(engine::PluginRegistrar& registrar) {
    auto players = std::make_shared<AudioPlayers>(registrar.assetsFolder());
    registrar.keep(players);
    registrar.messenger().setMethodHandler(
        kAudioPlayerChannel, [p = players.get()](const std::string& method, const cloud::Value& args, engine::MethodResult result) {
            p->handle(method, args, result);
        });
}

}  // namespace plugins
