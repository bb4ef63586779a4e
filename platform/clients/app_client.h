#pragma once

// Initialisation of the default cloud app, which every database and accounts call
// needs, and the performance-collection switch.

#include <qcoro/qcorotask.h>

#include <string>

namespace clients {

struct AppInfo {
    std::string supportEmail;
    std::string upiPayee;
    std::string store;  // where the data lives, for messages
};

class App {
public:
    // Opens the store through the host's core plug-in and restores the signed-in
    // account into Auth. Fails with the reason (store missing, damaged, unreachable).
    static QCoro::Task<AppInfo> initializeApp();
    // The values of the last successful initialisation.
    static const AppInfo& info();
};

// Asks for performance collection without waiting; the answer and any failure are ignored.
void setPerformanceCollectionEnabled(bool enabled);

}  // namespace clients
