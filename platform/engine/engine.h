#pragma once

// The UI engine: it loads the application module named by an EngineProject,
// offers named message channels between the module and the host's plug-ins, and
// runs the module's entry on the UI thread. The module reaches its engine through
// Engine::current().

#include <QLibrary>
#include <QScreen>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine_project.h"
#include "messenger.h"
#include "plugin_registrar.h"

namespace engine {

class EngineView;

class Engine final : public PluginRegistry {
public:
    // Resolves the project's paths against `programFolder` (the program's own folder
    // when empty), loads the module and finds its entry. Null when the module is
    // missing or has no such entry; `whyNot` says why.
    static std::unique_ptr<Engine> create(const EngineProject& project, std::string* whyNot,
                                          const std::filesystem::path& programFolder = {});
    ~Engine() override;

    Messenger& messenger() { return messenger_; }
    PluginRegistrar& registrarForPlugin(const std::string& name) override;
    // The names in the order the plug-ins registered.
    [[nodiscard]] const std::vector<std::string>& registrationOrder() const { return order_; }

    // Starts the module's entry on the next turn of the event loop, so that the
    // host can register its plug-ins first.
    void run(EngineView& view);
    [[nodiscard]] bool entryHasRun() const { return entryRan_; }

    // An ordinary end of the program (its window closed, SIGTERM) may wait for the
    // module's work: `gate` is asked at each close request of the window and answers true
    // to hold the close; it then calls the `proceed` it was given once the program may end.
    using CloseGate = std::function<bool(std::function<void()> proceed)>;
    void setCloseGate(CloseGate gate) { closeGate_ = std::move(gate); }
    [[nodiscard]] const CloseGate& closeGate() const { return closeGate_; }

    void setNextFrameCallback(std::function<void()> callback);
    void reloadSystemFonts();

    [[nodiscard]] const std::vector<std::string>& entryArguments() const { return project_.entryArguments; }
    [[nodiscard]] const std::filesystem::path& assetsFolder() const { return assets_; }
    [[nodiscard]] const std::filesystem::path& icuDataFile() const { return icuData_; }
    [[nodiscard]] EngineView* view() const { return view_; }

    // The engine whose module is running; null before the entry starts.
    static Engine* current();

private:
    using Entry = int (*)();
    Engine() = default;

    EngineProject project_;
    std::filesystem::path assets_, icuData_, module_;
    std::unique_ptr<QLibrary> library_;
    Entry entry_ = nullptr;
    Messenger messenger_;
    EngineView* view_ = nullptr;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> registrars_;
    std::vector<std::string> order_;
    bool entryRan_ = false;
    CloseGate closeGate_;
};

// The DPI of the screen a point lies on, as the window system scales it (96 = 100 %).
int monitorDpi(const QScreen* screen);
// Brings the C++ streams back in step with the process's standard handles after
// they have been redirected.
void resyncOutputStreams();

}  // namespace engine
