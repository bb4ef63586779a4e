// The application module's entry. The engine runs it on the UI thread once the
// host has attached its plug-ins.

#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

#include "app_client.h"
#include "app_log.h"
#include "engine.h"
#include "engine_view.h"
#include "error.h"
#include "my_app.h"
#include "start/closing_page.h"
#include "start/startup_error_page.h"

namespace {

QCoro::Task<> start() {
    engine::Engine* engine = engine::Engine::current();
    app::prepareFramework(QString::fromStdString(engine->assetsFolder().string()));
    try {
        co_await clients::App::initializeApp();
    } catch (const cloud::Error& e) {
        // No screen starts without the default app; say why instead of never showing a window.
        qCWarning(app::lcApp, "Error initialising the app: %s", e.what());
        engine->view()->setContent(new app::StartupErrorPage(QString::fromStdString(e.message())));
        co_return;
    }
    clients::setPerformanceCollectionEnabled(true);
    engine->view()->setContent(new app::MyApp);
    // The window's close (and the host's SIGTERM) waits for the rounds in play.
    engine::EngineView* view = engine->view();
    engine->setCloseGate([view](std::function<void()> proceed) { return app::holdCloseForRounds(view, std::move(proceed)); });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int main() {
    // Runs until its first await and goes on from the event loop.
    start();
    return 0;
}
