/*
 * Builds the shared cloud app and guards the process-wide current pointer with a mutex.
 * Construction opens the store, then wraps its database and accounts in the async store and the
 * auth service. Destruction waits for the accounts thread before releasing them.
 */
#include "cloud_app.h"

#include <QCoreApplication>
#include <QThread>

#include <filesystem>

#include "error.h"
#include "large_blocks.h"
#include "store_folder.h"

namespace plugins {
namespace {
std::mutex g_mutex;
std::shared_ptr<CloudApp> g_current;
}  // namespace

CloudApp::CloudApp(cloud::DeploymentSettings settings) : settings_(std::move(settings)) {
    // The store's long records pass through this process from now on.
    keepLargeBlocks();
    if (settings_.storePath == cloud::defaultStorePath()) {
        try {
            cloud::createStoreFolder(settings_.storePath.parent_path());
        } catch (const cloud::Error&) {
            // Opening the store below says why it cannot be used.
        }
    }
    backend_ = cloud::openStore(settings_.storePath.string());
    // Aliasing constructor: the pointer is to the database but shares ownership of the backend, so
    // the async store keeps the backend alive.
    store_ = std::make_unique<cloud::AsyncStore>(std::shared_ptr<cloud::Database>(backend_, &backend_->database()));
    auth_ = std::make_unique<cloud::AuthService>(backend_->accounts(), settings_.sessionFile);
}

std::shared_ptr<CloudApp> CloudApp::open(cloud::DeploymentSettings settings) {
    return std::shared_ptr<CloudApp>(new CloudApp(std::move(settings)), [](CloudApp* app) {
        QCoreApplication* application = QCoreApplication::instance();
        // With no application there is no event loop to post to, so the app is deleted at once.
        if (!application || QThread::currentThread() == application->thread())
            delete app;
        else
            QMetaObject::invokeMethod(
                application, [app] { delete app; }, Qt::QueuedConnection);
    });
}

CloudApp::~CloudApp() {
    // Waiting first lets queued account work finish before the services it uses are destroyed.
    accountsThread_.waitForDone();
    auth_.reset();
    store_.reset();
}

std::shared_ptr<CloudApp> CloudApp::current() {
    std::lock_guard lock(g_mutex);
    return g_current;
}

void CloudApp::setCurrent(std::shared_ptr<CloudApp> app) {
    std::lock_guard lock(g_mutex);
    g_current = std::move(app);
}

}  // namespace plugins
