#include "core_plugin.h"

#include <QCoreApplication>

#include "cloud_app.h"
#include "error.h"
#include "messenger.h"
#include "plugin_registrar.h"
#include "user_message.h"
#include "worker_threads.h"

namespace plugins {
namespace {

cloud::Value appInfo(CloudApp& app) {
    const auto user = app.accounts().currentUser();
    return cloud::Value(cloud::Map{
        {"currentUser", user ? userValue(*user) : cloud::Value()},
        {"supportEmail", cloud::Value(app.settings().supportEmail)},
        {"upiPayee", cloud::Value(app.settings().upiPayee)},
        {"store", cloud::Value(app.settings().storePath.string())},
    });
}

}  // namespace

void CorePluginRegister(engine::PluginRegistrar& registrar) {
    // The app ends with the engine, while the event loop and Qt are still there.
    registrar.keep(std::shared_ptr<void>(nullptr, [](void*) { CloudApp::setCurrent(nullptr); }));
    const std::filesystem::path programFolder = QCoreApplication::applicationDirPath().toStdString();
    // Opening the store touches the disk and may connect to a server: not on the UI thread,
    // and on a thread that has ended (its TLS state with it) when the plug-in goes.
    auto opener = std::make_shared<cloud::WorkerThreads>(1);
    registrar.keep(opener);
    registrar.messenger().setMethodHandler(
        kCoreChannel, [programFolder, opener](const std::string& method, const cloud::Value&, engine::MethodResult result) {
            if (method != "initializeApp") {
                result.notImplemented();
                return;
            }
            // A second initialisation answers with the app that exists.
            if (auto existing = CloudApp::current()) {
                existing->accountsThread().start([existing, result] { result.success(appInfo(*existing)); });
                return;
            }
            opener->start([programFolder, result] {
                try {
                    auto app = CloudApp::open(cloud::loadDeploymentSettings(programFolder));
                    CloudApp::setCurrent(app);
                    app->accountsThread().start([app, result] { result.success(appInfo(*app)); });
                } catch (const cloud::Error& e) {
                    result.error(e.code(), e.message());
                }
            });
        });
}

}  // namespace plugins
