#include "admin/figures.h"

#include <string>

#include "models/user_model.h"

namespace app::admin {
namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

}  // namespace

cloud::LastEntryRule activeRule(fw::Format::TimePoint now) {
    // The whole days of the age, truncated toward zero, are fewer than 7 exactly when the
    // age in microseconds is below seven days, that is when the game is later than now
    // less seven days (a future game has a negative age).
    return cloud::LastEntryRule{"gameHistory", "timestamp", now.time_since_epoch().count() - 7 * kMicrosPerDay};
}

DashboardFigures readFigures(const cloud::AggregateResult& sums, const cloud::LastEntryTally& active, std::int64_t pendingDeposits,
                             std::int64_t pendingWithdrawals) {
    for (std::size_t i = 0; i < kSummedFields.size(); ++i)
        if (sums.sums.at(i).others > 0)
            throw FormatError(std::to_string(sums.sums[i].others) + " player documents hold a " + kSummedFields[i] +
                              " that is not a number");
    if (active.others > 0)
        throw FormatError(std::to_string(active.others) +
                          " player documents hold a game history whose last entry or its timestamp cannot be read");
    DashboardFigures f;
    f.totalBalance = sums.sums[0].total;
    f.activeGamers = active.later;
    f.pendingDeposits = pendingDeposits;
    f.pendingWithdrawals = pendingWithdrawals;
    return f;
}

}  // namespace app::admin
