#include "core_plugin.h"

#include <QCoreApplication>
#include <QThreadPool>

#include "cloud_app.h"
#include "error.h"
#include "messenger.h"
#include "plugin_registrar.h"
#include "user_message.h"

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
    registrar.messenger().setMethodHandler(
        kCoreChannel, [programFolder](const std::string& method, const cloud::Value&, engine::MethodResult result) {
            if (method != "initializeApp") {
                result.notImplemented();
                return;
            }
            // A second initialisation answers with the app that exists.
            if (auto existing = CloudApp::current()) {
                existing->accountsThread().start([existing, result] { result.success(appInfo(*existing)); });
                return;
            }
            // Opening the store touches the disk: not on the UI thread.
            QThreadPool::globalInstance()->start([programFolder, result] {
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
