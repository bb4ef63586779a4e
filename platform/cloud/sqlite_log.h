#pragma once

// A look at the write-ahead log SQLite keeps beside a store file, for what SQLite itself
// does not say: where a damaged frame ends what it can read of the log.

#include <string>

namespace cloud {

// SQLite reads the log's frames up to the first one that fails its checksum and takes
// the frames after it for the remains of an earlier run of the log, so the commits from
// there on are silently not there (and the next checkpoint makes that final). A frame
// belongs to the log's current run when it carries the salts of the log's header.
// Gives what is wrong ("damaged at frame 37: 12 commits from there on cannot be read"), or nothing
// when every commit of the log at `walPath` can be read or there is no log. Frames after
// the last commit that never got theirs (a write cut off by a crash, or one being written
// meanwhile) are no damage; a damage is reported only when a second look finds it too.
std::string walDamage(const std::string& walPath);

}  // namespace cloud
