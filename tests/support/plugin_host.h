#pragma once

// The host's database, accounts and core plug-ins on a messenger the clients talk
// through, as the host runs them: for the tests and benchmarks of the clients and
// the pages. Header-only: only programs that link the host's plug-ins include it.

#include <filesystem>
#include <memory>
#include <vector>

#include "app_client.h"
#include "auth_plugin.h"
#include "channel_call.h"
#include "core_plugin.h"
#include "database_plugin.h"
#include "engine_view.h"
#include "messenger.h"
#include "plugin_registrar.h"
#include "run_task.h"

namespace harness {

class PluginHost {
public:
    PluginHost() = default;
    // Started, with the cloud app initialised on the store that ZORVANTA_STORE names.
    explicit PluginHost(const std::filesystem::path& folder) {
        startPlugins(folder);
        runTask(clients::App::initializeApp());
    }
    ~PluginHost() { stopPlugins(); }
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Registers the plug-ins (their files in `folder`) and connects the clients to them.
    void startPlugins(const std::filesystem::path& folder) {
        for (auto reg : {plugins::DatabasePluginRegister, plugins::AuthPluginRegister, plugins::CorePluginRegister}) {
            registrars.push_back(std::make_unique<engine::PluginRegistrar>("p", messenger, view, folder));
            reg(*registrars.back());
        }
        clients::setMessenger(&messenger);
        started_ = true;
    }
    // Takes the plug-ins down and detaches the clients from the messenger.
    void stopPlugins() {
        if (!started_) return;
        registrars.clear();
        clients::setMessenger(nullptr);
        started_ = false;
    }

    engine::Messenger messenger;
    engine::EngineView view;
    std::vector<std::unique_ptr<engine::PluginRegistrar>> registrars;

private:
    bool started_ = false;
};

}  // namespace harness
