#pragma once

// What the console checks of a server deployment when it connects as the store's owner
// role: the limits the README's server steps give the programs' role, without which a
// player's hand-written client could hold the store or take every connection slot.

#include <string>
#include <vector>

namespace zdb {

// One line per missing limit, for standard error; none when `uri` does not connect as
// the owner of the store's schema, or when every limit is there.
std::vector<std::string> missingServerLimits(const std::string& uri);
// Prints those lines to standard error as warnings (and a check that failed as one).
void warnAboutMissingServerLimits(const std::string& uri);

}  // namespace zdb
