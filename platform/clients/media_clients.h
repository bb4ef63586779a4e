#pragma once

// Clients of the plug-in libraries: an audio player for sound assets, an image
// picker over the system's file dialog, and a URL launcher.

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

namespace clients {

class AudioPlayer {
public:
    AudioPlayer();
    ~AudioPlayer();  // releases the host's player
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // An asset named as the screens name sounds ("sounds/spin.mp3"), prepared, not played.
    QCoro::Task<> setSourceAsset(const std::string& name);
    QCoro::Task<> play();
    QCoro::Task<> stop();

private:
    std::string id_;
};

struct PickedFile {
    std::string name;
    std::string bytes;
};

// Opens the file dialog for a picture; nullopt when the user cancels.
QCoro::Task<std::optional<PickedFile>> pickImage();

// Opens the URL (a mail link, a web page) with the desktop's handler; whether it could.
QCoro::Task<bool> launchUrl(const std::string& url);

}  // namespace clients
