// The entry of the server backend's library (see postgres_module.h).

#include "postgres_module.h"

#include "store_backend.h"

extern "C" __attribute__((visibility("default"))) void zorvanta_open_postgres_store(const std::string& uri,
                                                                                    std::unique_ptr<cloud::StoreBackend>& opened) {
    opened = cloud::openPostgresStore(uri);
}

// The program's own entry must have exactly the type it is looked up with.
static_assert(std::is_same_v<decltype(&zorvanta_open_postgres_store), cloud::PostgresModuleEntry>);
