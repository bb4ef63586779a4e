#pragma once

// The server backend lives in a library of its own beside the program, so that a
// program on the embedded store never maps libpq and the TLS, Kerberos and LDAP
// libraries behind it. The store opens the library on the first postgresql://
// location and calls this entry; the library is never closed again.

#include <memory>
#include <string>

namespace cloud {

class StoreBackend;

// The entry's name, and its type: opens the store at `uri` into `opened`, throwing
// what openPostgresStore throws. Both sides come from the same build, so C++ types
// may cross.
inline constexpr const char* kPostgresModuleEntry = "zorvanta_open_postgres_store";
using PostgresModuleEntry = void (*)(const std::string& uri, std::unique_ptr<StoreBackend>& opened);

}  // namespace cloud
