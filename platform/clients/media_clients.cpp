/*
 * Wraps the host's audio player, file selector and URL launcher channels as coroutines, each
 * building its message Value and awaiting callChannel on that channel. Every AudioPlayer sends its
 * own id with each call, so the host keeps one player per object until the destructor sends
 * dispose without awaiting a reply.
 */
#include "media_clients.h"

#include <atomic>

#include "audio_player_plugin.h"
#include "channel_call.h"
#include "error.h"
#include "file_selector_plugin.h"
#include "url_launcher_plugin.h"
#include "wire_format.h"

namespace clients {
using cloud::Array;
using cloud::Map;
using cloud::Value;

namespace {
// Starts at 1 and is post-incremented atomically, so the first player is "player1" and players
// made on different threads never share an id.
std::atomic<int> g_nextPlayer{1};

// Built outside the coroutines (GCC 12 loses initializer lists across a co_await).
Value playerMessage(const std::string& id) { return Value(Map{{"player", Value(id)}}); }
Value sourceMessage(const std::string& id, const std::string& asset) { return Value(Map{{"player", Value(id)}, {"asset", Value(asset)}}); }
Value pickMessage() {
    Array extensions;
    for (const char* e : {"jpg", "jpeg", "png", "bmp", "webp", "gif", "tif", "tiff", "apng"}) extensions.emplace_back(e);
    const Value types(Array{Value(Map{{"label", Value("Images")}, {"extensions", Value(std::move(extensions))}})});
    return Value(Map{{"title", Value("Choose a picture")}, {"types", types}});
}
Value urlMessage(const std::string& url) { return Value(Map{{"url", Value(url)}}); }
}  // namespace

AudioPlayer::AudioPlayer() : id_("player" + std::to_string(g_nextPlayer++)) {}

AudioPlayer::~AudioPlayer() {
    // A destructor must not throw, so a cloud::Error from the send is swallowed here.
    try {
        sendAndForget(plugins::kAudioPlayerChannel, "dispose", playerMessage(id_));
    } catch (const cloud::Error&) {
        // No engine any more: nothing to release.
    }
}

// A name such as "sounds/spin.mp3" is sent as "assets/sounds/spin.mp3".
QCoro::Task<> AudioPlayer::setSourceAsset(const std::string& name) {
    // Sounds live under the assets folder of the engine's asset bundle.
    co_await callChannel(plugins::kAudioPlayerChannel, "setSource", sourceMessage(id_, "assets/" + name));
}

QCoro::Task<> AudioPlayer::play() { co_await callChannel(plugins::kAudioPlayerChannel, "play", playerMessage(id_)); }

QCoro::Task<> AudioPlayer::stop() { co_await callChannel(plugins::kAudioPlayerChannel, "stop", playerMessage(id_)); }

QCoro::Task<std::optional<PickedFile>> pickImage() {
    const Value reply = co_await callChannel(plugins::kFileSelectorChannel, "openFile", pickMessage());
    // A null reply means the dialog was closed without a choice.
    if (reply.isNull()) co_return std::nullopt;
    co_return PickedFile{cloud::wire::textField(reply, "name"), cloud::wire::field(reply, "bytes").asBytes().data};
}

QCoro::Task<bool> launchUrl(const std::string& url) {
    const Value reply = co_await callChannel(plugins::kUrlLauncherChannel, "launch", urlMessage(url));
    // Any reply that is not a boolean counts as false.
    co_return reply.isBool() && reply.asBool();
}

}  // namespace clients
