#pragma once

// What a plug-in gets when it registers: the engine's messenger, its view, and a
// place to keep the plug-in alive for as long as the engine runs.

#include <any>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class Messenger;
class EngineView;

class PluginRegistrar {
public:
    PluginRegistrar(std::string name, Messenger& messenger, EngineView& view, std::filesystem::path assetsFolder)
        : name_(std::move(name)), messenger_(messenger), view_(view), assetsFolder_(std::move(assetsFolder)) {}
    ~PluginRegistrar() {
        // Plug-ins go in the reverse order of their registration.
        while (!owned_.empty()) owned_.pop_back();
    }
    PluginRegistrar(const PluginRegistrar&) = delete;
    PluginRegistrar& operator=(const PluginRegistrar&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }
    Messenger& messenger() { return messenger_; }
    EngineView& view() { return view_; }
    // The engine's asset folder, for plug-ins that open assets by name.
    [[nodiscard]] const std::filesystem::path& assetsFolder() const { return assetsFolder_; }
    // Keeps `plugin` (typically a shared_ptr) until the engine shuts down.
    void keep(std::any plugin) { owned_.push_back(std::move(plugin)); }

private:
    std::string name_;
    Messenger& messenger_;
    EngineView& view_;
    std::filesystem::path assetsFolder_;
    std::vector<std::any> owned_;
};

// The part of the engine a host's plug-in list needs: one registrar per name.
class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    virtual PluginRegistrar& registrarForPlugin(const std::string& name) = 0;
};

}  // namespace engine
