#pragma once

// The overview's figures, from what the store counts and sums over every player
// document where the data is: no player document is built for them.

#include <cstdint>

#include "database.h"
#include "format.h"

namespace app::admin {

struct DashboardFigures {
    double totalBalance = 0.0;
    std::int64_t activeGamers = 0;
    std::int64_t pendingDeposits = 0;
    std::int64_t pendingWithdrawals = 0;
};

// The balance and the two request fields, summed over every player.
inline const std::vector<std::string> kSummedFields{"walletBalance", "depositRequest", "withdrawalRequest"};

// A player is active while the newest game (the last history entry's timestamp) is less
// than seven whole days old; a game dated in the future counts.
cloud::LastEntryRule activeRule(fw::Format::TimePoint now);

// `sums` over kSummedFields; `pendingDeposits` and `pendingWithdrawals` count the
// players with a request greater than 0. Throws app::FormatError when a player holds a
// value of the wrong kind (a balance or request that is not a number, a history that
// is not a list, a last entry that is not a map, a timestamp that is not ISO-8601 text).
DashboardFigures readFigures(const cloud::AggregateResult& sums, const cloud::LastEntryTally& active, std::int64_t pendingDeposits,
                             std::int64_t pendingWithdrawals);

}  // namespace app::admin
