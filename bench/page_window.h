#pragma once

// A 1280 x 720 window with the page kit's navigator, message bars and dialogs, as
// the app's main window has them; the page benchmarks push their pages onto it.

#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

#include "app_client.h"
#include "auth_plugin.h"
#include "bench_support.h"
#include "channel_call.h"
#include "core_plugin.h"
#include "database_plugin.h"
#include "dialog_layer.h"
#include "engine_view.h"
#include "messenger.h"
#include "plugin_registrar.h"
#include "message_bar_host.h"
#include "navigator.h"

namespace bench {

// The host's database, authentication and core plug-ins on a messenger the clients
// talk through, with the cloud app initialised (on the store that ZORVANTA_STORE names).
struct PluginHost {
    engine::Messenger messenger;
    engine::EngineView view;
    std::vector<std::unique_ptr<engine::PluginRegistrar>> registrars;

    explicit PluginHost(const std::filesystem::path& folder) {
        for (auto reg : {plugins::DatabasePluginRegister, plugins::AuthPluginRegister, plugins::CorePluginRegister}) {
            registrars.push_back(std::make_unique<engine::PluginRegistrar>("p", messenger, view, folder));
            reg(*registrars.back());
        }
        clients::setMessenger(&messenger);
        LoopWaiter ready;
        auto init = [&]() -> QCoro::Task<> {
            co_await clients::App::initializeApp();
            ready.finish();
        }();
        ready.wait(30000);
    }
};

struct PageWindow {
    QWidget window;
    fw::Navigator* navigator;

    PageWindow() {
        window.resize(1280, 720);
        navigator = new fw::Navigator(&window);
        navigator->setGeometry(window.rect());
        new fw::MessageBarHost(&window);
        new fw::DialogLayer(&window);
        window.show();
    }
};

}  // namespace bench
