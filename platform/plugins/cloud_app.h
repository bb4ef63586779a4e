#pragma once

// The host's side of the default cloud app: the opened store, its asynchronous
// facade and the accounts service, shared by the core, database and
// authentication plug-ins. The core plug-in creates it when the module asks for
// initialisation; the other two find it through current().

#include <memory>
#include <mutex>

#include "async_store.h"
#include "auth_service.h"
#include "deployment_settings.h"
#include "store_backend.h"
#include "worker_threads.h"

namespace plugins {

class CloudApp {
public:
    // Opens the store the settings name (creating its folder when it is the default
    // one) and restores the signed-in account. Throws cloud::Error saying why not.
    explicit CloudApp(cloud::DeploymentSettings settings);
    ~CloudApp();

    [[nodiscard]] const cloud::DeploymentSettings& settings() const { return settings_; }
    cloud::AsyncStore& store() { return *store_; }
    // The accounts service is used from one thread only: accountsThread().
    cloud::AuthService& accounts() { return *auth_; }
    cloud::WorkerThreads& accountsThread() { return accountsThread_; }

    // Opens the app (as the constructor does) behind a shared pointer whose last copy may
    // go on any thread: the app always ends on the application's thread, where it can wait
    // for its own workers (the accounts thread can hold the last copy of a call answered
    // as the engine shuts down, and a thread cannot wait for itself).
    static std::shared_ptr<CloudApp> open(cloud::DeploymentSettings settings);

    // The app made by the last successful initialisation, or null.
    static std::shared_ptr<CloudApp> current();
    static void setCurrent(std::shared_ptr<CloudApp> app);

private:
    cloud::DeploymentSettings settings_;
    std::shared_ptr<cloud::StoreBackend> backend_;
    std::unique_ptr<cloud::AsyncStore> store_;
    std::unique_ptr<cloud::AuthService> auth_;
    cloud::WorkerThreads accountsThread_{1};
};

// The error a plug-in answers with before the app exists.
inline constexpr const char* kNoAppMessage = "The default app has not been initialised";

}  // namespace plugins
