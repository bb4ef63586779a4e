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

// Opens the store kept by a PostgreSQL server, creating its tables when the role may.
// `uri` is postgresql://user@host:port/database?sslmode=...; the password comes from
// libpq's own sources (PGPASSFILE, a service file, PGPASSWORD) and a URI that carries
// one is refused. Throws "unavailable" when the server cannot be reached or refuses
// the sign-in, "invalid-argument" for a malformed URI.
std::unique_ptr<StoreBackend> openPostgresStore(const std::string& uri);

// Whether `location` names a PostgreSQL server (postgresql:// or postgres://).
bool isServerLocation(const std::string& location);
// The server store for such a URI, else the embedded store at that path.
std::unique_ptr<StoreBackend> openStore(const std::string& location);

}  // namespace cloud
