/*
 * Sums the overview's figures over player documents. Each document adds its wallet balance. It
 * counts as active when its last gameHistory entry's timestamp is under seven whole days old, and
 * as a pending deposit or withdrawal when the matching request is above zero. Reading is strict:
 * lastGameTime throws FormatError on a value of the wrong kind, and any throw ends the whole count
 * with no figures.
 */
#include "admin_figures.h"

#include "user_model.h"

namespace app::admin {
namespace {

// A day is 24 × 60 × 60 × 1,000,000; dividing the count of a time difference by this treats its
// ticks as microseconds.
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

// The newest game's time, when the history has one with a timestamp.
std::optional<fw::Format::TimePoint> lastGameTime(const cloud::Map& data) {
    // A missing or null history, an empty list, or a last entry without a timestamp all give
    // nullopt, which counts as inactive. Only the last entry is read.
    const cloud::Value* history = data.find("gameHistory");
    if (!history || history->isNull()) return std::nullopt;
    if (!history->isArray()) throw FormatError("gameHistory is not a list");
    const cloud::Array& entries = history->asArray();
    if (entries.empty()) return std::nullopt;
    if (!entries.back().isMap()) throw FormatError("the last gameHistory entry is not a map");
    const cloud::Value* stamp = entries.back().asMap().find("timestamp");
    if (!stamp) return std::nullopt;
    if (!stamp->isText()) throw FormatError("the last game's timestamp is not text");
    const auto time = fw::Format::parseIso(QString::fromStdString(stamp->asText()));
    if (!time) throw FormatError("the last game's timestamp " + stamp->asText() + " is not an ISO-8601 date and time");
    return time;
}

}  // namespace

// Worked examples: an age of 6 days 23 hours gives 6 whole days, which is active, while exactly 7
// days gives 7, which is not. A game 3 days in the future gives −3, which is below 7.
bool playedThisWeek(fw::Format::TimePoint lastGame, fw::Format::TimePoint now) {
    // Whole days, truncated toward zero, as the age in microseconds divided by a day.
    const std::int64_t wholeDays = (now - lastGame).count() / kMicrosPerDay;
    return wholeDays < 7;
}

DashboardFigures countFigures(const std::vector<cloud::DocumentSnapshot>& players, fw::Format::TimePoint now) {
    DashboardFigures f;
    for (const cloud::DocumentSnapshot& player : players) {
        const cloud::Map& data = player.data;
        f.totalBalance += numberOrZero(data, "walletBalance");
        if (const auto last = lastGameTime(data); last && playedThisWeek(*last, now)) ++f.activeGamers;
        if (numberOrZero(data, "depositRequest") > 0) ++f.pendingDeposits;
        if (numberOrZero(data, "withdrawalRequest") > 0) ++f.pendingWithdrawals;
    }
    return f;
}

}  // namespace app::admin
