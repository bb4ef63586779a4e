#pragma once

// The overview's figures, counted from one read of every player document.

#include <cstdint>
#include <vector>

#include "document.h"
#include "format.h"

namespace app::admin {

struct DashboardFigures {
    double totalBalance = 0.0;
    std::int64_t activeGamers = 0;
    std::int64_t pendingDeposits = 0;
    std::int64_t pendingWithdrawals = 0;
};

// A player is active while the newest game is less than seven whole days old; a
// game dated in the future counts.
bool playedThisWeek(fw::Format::TimePoint lastGame, fw::Format::TimePoint now);

// Throws app::FormatError when a document holds a value of the wrong kind (a balance
// or request that is not a number, a history that is not a list, a last entry that is
// not a map, a timestamp that is not ISO-8601 text).
DashboardFigures countFigures(const std::vector<cloud::DocumentSnapshot>& players, fw::Format::TimePoint now);

}  // namespace app::admin
