/*
 * Chooses a store backend from the location's scheme and gives StoreBackend a check that refuses.
 * In builds without PostgreSQL support it also supplies a server opener that always throws.
 */
#include "error.h"
#include "store_backend.h"

namespace cloud {

bool isServerLocation(const std::string& location) {
    // rfind from position 0 tests only the start of the string, so this is a prefix match.
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

StoreCheck StoreBackend::check() {
    throw Error(code::kFailedPrecondition, "The store " + location() + " keeps no file of its own to check: its server checks its pages");
}

std::unique_ptr<StoreBackend> openStore(const std::string& location) {
    return isServerLocation(location) ? openPostgresStore(location) : openSqliteStore(location);
}

#ifndef ZORVANTA_HAVE_POSTGRES
std::unique_ptr<StoreBackend> openPostgresStore(const std::string&) {
    throw Error(code::kUnavailable, "This build of Zorvanta cannot use a PostgreSQL store");
}
#endif

}  // namespace cloud
