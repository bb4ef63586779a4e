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

enum class StoreAccess {
    ReadWrite,  // created when absent (readable by its owner only), initialised, written
    Read,       // must be a store already; never created, initialised or written
};

// Opens the embedded store at `path`. Throws cloud::Error: "unavailable" when the
// file cannot be opened or created, "data-loss" when it is damaged or is not a
// Zorvanta store (an empty file counts as one only for ReadWrite). A file that is not
// a store is left byte for byte as it was.
std::unique_ptr<StoreBackend> openSqliteStore(const std::string& path, StoreAccess access = StoreAccess::ReadWrite);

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
