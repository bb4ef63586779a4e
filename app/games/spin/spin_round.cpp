/*
 * Carries a spin's money side apart from the page. drawSegment picks a segment by weight, and
 * takeStake opens the round and takes the stake in one commit. storeDraw saves the drawn segment,
 * and book writes the history entry, with any payout, in one settling write. Every step reads the
 * shared SpinRound. takeStake must run first because it sets spin->open, which the other writes
 * pass along. When the page has gone by the time the stake is committed, takeStake itself draws,
 * stores and books through bookAbandoned.
 */
#include "games/spin/spin_round.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>

#include "app_log.h"
#include "games/spin/spin_painters.h"
#include "models/wallet_balance.h"
#include "random.h"

namespace app::spin {

// Walks the running totals of the weights until the random number falls below one. With the
// table's total of 120, r = 14 passes 5 and stops at 15, giving index 1 ("2x"). Each segment's
// chance is its weight over the total.
int drawSegment(fw::Random& random) {
    int total = 0;
    for (const Segment& s : segments()) total += s.weight;
    const int r = random.nextInt(total);
    int running = 0;
    for (std::size_t i = 0; i < segments().size(); ++i) {
        running += segments()[i].weight;
        if (r < running) return static_cast<int>(i);
    }
    // Reached only when r is not below the total of the weights.
    return 0;
}

// For segment 6 ("-1x") and a stake of 100: isWin is false, resultAmount is -100 and payout is 0.
// For segment 0 the result is 250 and the payout is 250. `segment` must index the table.
rounds::Result resultOf(int segment, double stake) {
    rounds::Result r;
    const double value = segments()[static_cast<std::size_t>(segment)].value;
    r.isWin = value > 0;
    r.resultAmount = stake * value;
    r.payout = value > 0 ? r.resultAmount : 0.0;
    r.multiplier = value;
    r.drawn = segment;
    return r;
}

QCoro::Task<double> takeStake(std::shared_ptr<SpinRound> spin) {
    // The largest multiplier is 2.5 for the shown table, so a stake of 100 asks the store to
    // accept a possible credit of 250.
    double top = 0.0;  // the largest multiplier the wheel can pay
    for (const Segment& s : segments()) top = std::max(top, s.value);
    const Stake stake{spin->stake, spin->stake * top, false};
    DocumentVersions versions;
    // The round is opened before the stake is taken so that the same commit stores it, via
    // recording(spin->open).
    spin->open = rounds::begin(spin->user.userId, kGameType, spin->stake);
    const double balance = co_await takeStoredStake(spin->user.userId, stake, &versions, rounds::recording(spin->open));
    spin->user.walletBalance = balance;
    // Brings the copy's version past this spin's own write, so a later write from the copy can
    // tell whether anyone else wrote in between.
    spin->user.listsVersion = versionAfterOwnWrite(spin->user.listsVersion, versions);
    // Checked only after the stake has committed: a page that closed while the stake was in flight
    // still gets its spin drawn and booked.
    if (spin->pageGone) {
        spin->segment = drawSegment(fw::Random::instance());
        co_await storeDraw(spin);
        co_await bookAbandoned(spin);
    }
    co_return balance;
}

QCoro::Task<bool> storeDraw(std::shared_ptr<SpinRound> spin) {
    co_return co_await rounds::storeResult(spin->open, resultOf(spin->segment, spin->stake));
}

QCoro::Task<Booking> book(std::shared_ptr<SpinRound> spin) {
    // Marks the spin as booking first, so a page closing from here on is not treated as abandoning
    // it.
    spin->stage = SpinRound::Stage::booking;
    Booking b;
    const rounds::Result result = resultOf(spin->segment, spin->stake);
    // resultOf always sets the multiplier, so dereferencing it cannot find it empty.
    b.value = *result.multiplier;
    // A loss keeps the stake taken at the start; "-1x" books minus the stake.
    b.amount = result.resultAmount;
    UserModel& record = spin->user;
    b.entry = GameHistory::createNewEntry(std::to_string(QDateTime::currentMSecsSinceEpoch()), kGameType, result.isWin, record.gameHistory,
                                          spin->stake, b.amount, b.value);
    // A win's payout and its entry are stored together, or neither is.
    const double payout = result.payout;
    try {
        co_await record.appendToHistory(b.entry, payout, rounds::settling(spin->open));
        // Replaces the entry as made with the one the store kept, which carries the running
        // totals.
        b.entry = record.gameHistory.back();
        if (payout > 0) b.balance = record.walletBalance;
    } catch (const std::exception& e) {
        // A win's failure is always a credit error. It is also a history error unless the store
        // refused the balance, in which case nothing was written.
        if (payout > 0) b.creditError = e.what();
        if (payout == 0 || !dynamic_cast<const BalanceRefused*>(&e)) b.historyError = e.what();
    }
    // Moves the record out, so spin->user is left moved-from after a booking.
    b.user = std::move(record);
    co_return b;
}

QCoro::Task<> bookAbandoned(std::shared_ptr<SpinRound> spin) {
    const Booking b = co_await book(std::move(spin));
    if (b.creditError) qCWarning(app::lcApp, "Error updating balance: %s", b.creditError->c_str());
    if (b.historyError) qCWarning(app::lcApp, "Error saving game history: %s", b.historyError->c_str());
}

}  // namespace app::spin
