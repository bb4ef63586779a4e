#include "engine.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <dlfcn.h>

#include <cstdio>
#include <iostream>

#include "engine_view.h"

namespace engine {
namespace {

Engine* g_current = nullptr;

std::filesystem::path resolve(const std::filesystem::path& folder, const std::string& path) {
    const std::filesystem::path p(path);
    return p.is_absolute() ? p : folder / p;
}

// The symbol must come from the module itself, not from the program or a library
// it happens to share a name with (every program has a "main").
bool definedIn(void* symbol, const std::filesystem::path& module) {
    Dl_info info{};
    if (!dladdr(symbol, &info) || !info.dli_fname) return false;
    std::error_code ec;
    return std::filesystem::equivalent(info.dli_fname, module, ec);
}

}  // namespace

std::unique_ptr<Engine> Engine::create(const EngineProject& project, std::string* whyNot, const std::filesystem::path& programFolder) {
    auto fail = [&](const std::string& why) {
        if (whyNot) *whyNot = why;
        std::cerr << why << std::endl;
        return std::unique_ptr<Engine>();
    };
    const std::filesystem::path folder =
        programFolder.empty() ? std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) : programFolder;

    std::unique_ptr<Engine> e(new Engine);
    e->project_ = project;
    e->assets_ = resolve(folder, project.assetsPath);
    e->icuData_ = resolve(folder, project.icuDataPath);
    e->module_ = resolve(folder, project.modulePath);

    std::error_code ec;
    if (!std::filesystem::is_regular_file(e->module_, ec)) return fail("The application module " + e->module_.string() + " is missing.");
    e->library_ = std::make_unique<QLibrary>(QString::fromStdString(e->module_.string()));
    if (!e->library_->load())
        return fail("The application module " + e->module_.string() + " cannot be loaded: " + e->library_->errorString().toStdString());
    const std::string entryName = project.entryPoint.empty() ? "main" : project.entryPoint;
    auto* symbol = reinterpret_cast<void*>(e->library_->resolve(entryName.c_str()));
    if (!symbol || !definedIn(symbol, e->module_))
        return fail("The application module " + e->module_.string() + " has no entry '" + entryName + "'.");
    e->entry_ = reinterpret_cast<Entry>(symbol);
    return e;
}

Engine::~Engine() {
    // Plug-ins end in the reverse order of their registration.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) registrars_.erase(*it);
    if (g_current == this) g_current = nullptr;
    // The module stays loaded: objects it made may still be referenced by queued
    // events or by Qt's own caches until the process ends.
}

PluginRegistrar& Engine::registrarForPlugin(const std::string& name) {
    auto it = registrars_.find(name);
    if (it == registrars_.end()) {
        it = registrars_.emplace(name, std::make_unique<PluginRegistrar>(name, messenger_, *view_, assets_)).first;
        order_.push_back(name);
    }
    return *it->second;
}

void Engine::run(EngineView& view) {
    view_ = &view;
    QTimer::singleShot(0, &messenger_, [this] {
        if (entryRan_) return;
        entryRan_ = true;
        g_current = this;
        entry_();
    });
}

void Engine::setNextFrameCallback(std::function<void()> callback) {
    if (view_) view_->setNextFrameCallback(std::move(callback));
}

void Engine::reloadSystemFonts() {
    if (!view_) return;
    // Widgets pick up the current application font again and repaint.
    view_->setFont(QApplication::font());
    view_->update();
}

Engine* Engine::current() { return g_current; }

int monitorDpi(const QScreen* screen) {
    if (!screen) return 96;
    return qRound(96.0 * screen->devicePixelRatio());
}

void resyncOutputStreams() {
    std::ios::sync_with_stdio(true);
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // namespace engine
