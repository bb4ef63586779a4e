#pragma once

// One opened store: its documents and its accounts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account_store.h"
#include "database.h"

namespace cloud {

// What a whole check of a store found.
struct StoreCheck {
    std::vector<std::string> problems;  // one line each; none when the store is whole
    std::int64_t documents = 0;         // how many were checked
    std::int64_t indexRows = 0;
    std::int64_t parts = 0;
};

class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    virtual Database& database() = 0;
    virtual AccountStore& accounts() = 0;
    // Where the store lives, for messages.
    [[nodiscard]] virtual std::string location() const = 0;
    // Damage found on opening for reading that the reads go on past, leaving out what lies
    // behind it: the embedded store's log cut short by a damaged frame, whose later commits
    // the store cannot show. Empty when there is none.
    [[nodiscard]] virtual std::string damageBehindReads() const { return {}; }
    // Reads the whole store and says what is damaged: on the embedded store SQLite's own
    // check of the file, then every document readable, every part list whole (each part
    // there, of its size and hash) and every index row matching its document. Throws
    // "failed-precondition" for a store without such a check.
    virtual StoreCheck check();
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
