#pragma once

namespace engine {
class PluginRegistrar;
}

namespace plugins {

// Channel "zorvanta/database": get, set, update, delete, add, query and commit
// (a transaction's writes with the versions its reads saw). Stream
// "zorvanta/database/snapshots": live results of a document or a query.
inline constexpr const char* kDatabaseChannel = "zorvanta/database";
inline constexpr const char* kSnapshotsChannel = "zorvanta/database/snapshots";

void DatabasePluginRegister(engine::PluginRegistrar& registrar);

}  // namespace plugins
