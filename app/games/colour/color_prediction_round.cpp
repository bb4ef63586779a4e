/*
 * Turns a colour round into stored money moves. takeStake opens the round's record and takes the
 * stake from the stored balance. drawAndBook then draws a position, works out the result, stores
 * it against the open record and appends the history entry together with any payout. Both work on
 * one ColorRound shared through a shared_ptr, whose stage moves from staking to staked to booking.
 * When pageGone is set by the time the stake's write returns, takeStake books the round itself,
 * since the page will not.
 */
#include "games/colour/color_prediction_round.h"

#include <QDateTime>

#include <cstdio>

#include "app_log.h"
#include "games/colour/color_prediction.h"
#include "models/wallet_balance.h"
#include "random.h"

namespace app::color {
namespace {

constexpr double kPayoutMultiplier = 2.0;  // a match pays twice the stake, gross

}  // namespace

// Draws against the option count, so adding an option to options() widens the draw with no change
// here.
int drawColour(fw::Random& random) { return random.nextInt(static_cast<int>(ColorPredictionGameScreen::options().size())); }

// An empty colour ends the loop at once through its condition, and a colour that is not an option
// also gives nullopt; resultOf then counts the round as a loss.
std::optional<int> positionOf(std::optional<QRgb> colour) {
    const auto& options = ColorPredictionGameScreen::options();
    for (std::size_t i = 0; colour && i < options.size(); ++i)
        if (options[i].color == *colour) return static_cast<int>(i);
    return std::nullopt;
}

// Example: drawn 2, pick 2, stake 100 gives isWin true and payout 200, while pick 1 or no pick
// gives payout 0. resultAmount is the gross payout, not the payout less the stake.
rounds::Result resultOf(int drawn, std::optional<int> pick, double stake) {
    rounds::Result r;
    r.isWin = pick && *pick == drawn;
    r.payout = r.isWin ? kPayoutMultiplier * stake : 0.0;
    r.resultAmount = r.payout;
    r.drawn = drawn;
    return r;
}

QCoro::Task<> takeStake(std::shared_ptr<ColorRound> round) {
    // A stake of 100 goes with its largest possible win of 200.
    const Stake stake{round->stake, kPayoutMultiplier * round->stake, false};
    DocumentVersions versions;
    round->open = rounds::begin(round->user.userId, kGameType, round->stake);
    round->open.pick = positionOf(round->pick);
    // The open record is made before this write and passed along with it.
    round->user.walletBalance = co_await takeStoredStake(round->user.userId, stake, &versions, rounds::recording(round->open));
    round->user.listsVersion = versionAfterOwnWrite(round->user.listsVersion, versions);
    // Set only after the write returns: if it throws, the stage stays staking and nothing below
    // runs.
    round->stage = ColorRound::Stage::staked;
    // Read after the await, so a page that closed during the stake's write is caught here; the
    // Outcome is dropped.
    if (round->pageGone) co_await drawAndBook(round);
}

QCoro::Task<Outcome> drawAndBook(std::shared_ptr<ColorRound> round) {
    // Set before any await, so the round shows as being booked from the start.
    round->stage = ColorRound::Stage::booking;
    Outcome o;
    o.drawn = drawColour(fw::Random::instance());
    const rounds::Result result = resultOf(o.drawn, positionOf(round->pick), round->stake);
    o.won = result.isWin;
    UserModel& record = round->user;
    o.payout = result.payout;
    // The entry's id is the current time in milliseconds, as text.
    o.entry = GameHistory::createNewEntry(std::to_string(QDateTime::currentMSecsSinceEpoch()), kGameType, o.won, record.gameHistory,
                                          round->stake, o.payout);
    // The result is stored before any money moves; if that fails, the round's copy goes back
    // unchanged and nothing is appended.
    if (!co_await rounds::storeResult(round->open, result)) {
        o.notStored = true;
        o.user = std::move(record);
        co_return o;
    }
    // A win's payout and its entry are stored together, or neither is.
    try {
        co_await record.appendToHistory(o.entry, o.payout, rounds::settling(round->open));
        // After a successful append, the stored entry (the last one in the updated history)
        // replaces the one made above.
        o.entry = record.gameHistory.back();
    } catch (const std::exception& e) {
        // Only a win reports a credit failure; a loss whose entry failed is just logged.
        if (o.won) {
            qCWarning(app::lcApp, "Error updating balance: %s", e.what());
            o.creditFailed = true;
        }
        qCWarning(app::lcApp, "Error updating game history: %s", e.what());
    }
    o.user = std::move(record);
    co_return o;
}

}  // namespace app::color
