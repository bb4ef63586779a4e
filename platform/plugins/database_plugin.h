#pragma once

namespace engine {
class PluginRegistrar;
}

namespace plugins {

// Channel "zorvanta/database": get, add, query (optionally after a cursor),
// aggregate (a count and sums of fields), tallyLastEntries (documents counted by
// the time in the last entry of a list) and commit (writes, with the versions a
// transaction's reads saw). Stream
// "zorvanta/database/snapshots": live results of a document (each snapshot) or a
// query (what changed since the previous event; the first adds the whole result).
inline constexpr const char* kDatabaseChannel = "zorvanta/database";
inline constexpr const char* kSnapshotsChannel = "zorvanta/database/snapshots";

void DatabasePluginRegister(engine::PluginRegistrar& registrar);

}  // namespace plugins
