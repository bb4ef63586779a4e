// The plug-in libraries through their clients: sound assets without an audio
// device, the file dialog, the URL launcher's refusals.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "audio_player_plugin.h"
#include "channel_call.h"
#include "engine_view.h"
#include "error.h"
#include "file_selector_plugin.h"
#include "media_clients.h"
#include "messenger.h"
#include "plugin_registrar.h"
#include "run_task.h"
#include "temp_dir.h"
#include "url_launcher_plugin.h"

using namespace clients;

namespace {

class MediaPluginsTest : public ::testing::Test {
protected:
    TempDir dir;
    engine::Messenger messenger;
    engine::EngineView view;
    // The engine's asset folder holds the repository's "assets" folder.
    engine::PluginRegistrar registrar{"media", messenger, view, std::filesystem::path(SOURCE_DIR)};

    void SetUp() override {
        plugins::AudioPlayerPluginRegister(registrar);
        plugins::FileSelectorPluginRegister(registrar);
        plugins::UrlLauncherPluginRegister(registrar);
        setMessenger(&messenger);
    }
    void TearDown() override { setMessenger(nullptr); }

    static std::string errorCode(QCoro::Task<> task) {
        try {
            runTask(std::move(task));
        } catch (const cloud::Error& e) {
            return e.code();
        }
        return "no error";
    }
};

TEST_F(MediaPluginsTest, PlaysASoundAssetWithoutHangingAndRefusesOthers) {
    AudioPlayer player;
    runTask(player.setSourceAsset("sounds/spin.mp3"));
    runTask(player.play());
    runTask(player.stop());
    EXPECT_EQ(errorCode([&]() -> QCoro::Task<> { co_await player.setSourceAsset("sounds/none.mp3"); }()), cloud::code::kNotFound);
    EXPECT_EQ(errorCode([&]() -> QCoro::Task<> { co_await player.setSourceAsset("../../etc/passwd"); }()), cloud::code::kNotFound);
}

// Qt Multimedia (and the audio server's client behind it) comes in with the first sound
// a page prepares, not with the plug-in.
TEST_F(MediaPluginsTest, QtMultimediaIsLoadedOnlyForTheFirstSound) {
    auto multimediaMapped = [] {
        std::ifstream maps("/proc/self/maps");
        const std::string all{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
        return all.find("libQt6Multimedia.so") != std::string::npos;
    };
    ASSERT_FALSE(multimediaMapped());
    AudioPlayer player;
    runTask(player.stop());  // nothing plays yet: nothing to load
    EXPECT_FALSE(multimediaMapped());
    runTask(player.setSourceAsset("sounds/spin.mp3"));
    EXPECT_TRUE(multimediaMapped());
    runTask(player.play());
}

TEST_F(MediaPluginsTest, PicksAFileThroughTheDialogOrNothingWhenCancelled) {
    const auto picture = dir.path() / "me.png";
    std::ofstream(picture, std::ios::binary) << std::string("\x89PNG\r\n", 6);

    // The dialog is a window of its own: answer it once it is up.
    QStringList filters;
    auto answer = [&](bool choose) {
        QTimer::singleShot(50, [&, choose] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                    filters = d->nameFilters();
                    if (choose) {
                        // What the dialog reports when a file is chosen; how Qt's own dialog
                        // gets there is Qt's business.
                        emit d->fileSelected(QString::fromStdString(picture.string()));
                        d->close();
                    } else {
                        d->reject();
                    }
                }
        });
    };
    answer(true);
    const auto picked = runTask(pickImage());
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->name, "me.png");
    EXPECT_EQ(picked->bytes, std::string("\x89PNG\r\n", 6));
    EXPECT_EQ(filters, QStringList{"Images (*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng)"});

    answer(false);
    EXPECT_FALSE(runTask(pickImage()));
}

TEST_F(MediaPluginsTest, AUrlThatCannotBeOpenedIsAnsweredFalse) {
    EXPECT_FALSE(runTask(launchUrl("not a url")));
    EXPECT_FALSE(runTask(launchUrl("")));
}

// The desktop's opener, replaced on PATH by a script that records its argument and exits
// with `status`; an empty PATH folder stands for a desktop without one.
class UrlOpenerTest : public MediaPluginsTest {
protected:
    std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    void TearDown() override {
        ::setenv("PATH", savedPath.c_str(), 1);
        MediaPluginsTest::TearDown();
    }
    void opener(const char* script) {
        const auto bin = dir.path() / "bin";
        std::filesystem::create_directories(bin);
        if (script) {
            std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/../opened\"\n" << script << "\n";
            std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        }
        ::setenv("PATH", bin.c_str(), 1);
    }
    std::string opened() {
        std::ifstream in(dir.path() / "opened");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(UrlOpenerTest, AnswersFromTheOpenersExitStatus) {
    const std::string link = "mailto:desk@example.com?subject=Game%20Support%20Request";
    opener("exit 0");
    EXPECT_TRUE(runTask(launchUrl(link)));
    EXPECT_EQ(opened(), link);
    opener("exit 3");  // xdg-open's "no application found"
    EXPECT_FALSE(runTask(launchUrl(link)));
    opener("kill -9 $$");
    EXPECT_FALSE(runTask(launchUrl(link)));
}

TEST_F(UrlOpenerTest, ADesktopWithoutAnOpenerAnswersFalse) {
    opener(nullptr);
    EXPECT_FALSE(runTask(launchUrl("https://example.com/")));
}

}  // namespace
