#pragma once

// One opened store: its documents and its accounts.

#include <memory>
#include <string>

#include "account_store.h"
#include "database.h"

namespace cloud {

class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    virtual Database& database() = 0;
    virtual AccountStore& accounts() = 0;
    // Where the store lives, for messages.
    [[nodiscard]] virtual std::string location() const = 0;
};

// Opens (and creates when absent) the embedded store at `path`. Throws cloud::Error:
// "unavailable" when the file cannot be opened or created, "data-loss" when it is
// damaged or is not a Zorvanta store. An existing file is never replaced.
std::unique_ptr<StoreBackend> openSqliteStore(const std::string& path);

}  // namespace cloud
