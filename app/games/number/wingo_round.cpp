/*
 * The rules of one WinGo round, apart from the screen. The pure helpers (draw, payout, results
 * list, history figures, chip and statistic texts, custom amount parsing) feed the booking path.
 * takeStake opens the round's stored record and takes the stake in one commit. drawAndSettle then
 * stores the drawn result on that record and afterwards books the history entry and payout against
 * it. Both share a Round through a shared_ptr, so the booking can finish after the page has closed
 * and set pageGone.
 */
#include "games/number/wingo_round.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app_log.h"
#include "format.h"
#include "models/wallet_balance.h"
#include "random.h"
#include "widgets/money_text.h"

namespace app::wingo {

int drawNumber(int selectedNumber, fw::Random& random) {
    // The second draw is made only when u < 0.1, because && short-circuits, so how many values
    // this takes from the generator depends on u. The selected number can also come from the
    // general draw on the last line.
    const double u = random.nextDouble();
    if (u < 0.1 && random.nextInt(3) == 0) return selectedNumber;
    return random.nextInt(10);
}

double winnings(double stake, int selectedNumber, int generatedNumber) {
    // With kMultiplier 9, a stake of 50 on a match pays 450 gross; any mismatch pays 0.
    return selectedNumber == generatedNumber ? stake * kMultiplier : 0.0;
}

void addRecentResult(std::vector<RecentResult>& results, RecentResult result) {
    // The newest goes to the front; with ten results already held, the eleventh, which is the
    // oldest, is dropped by the resize.
    results.insert(results.begin(), std::move(result));
    if (results.size() > kMaxRecentResults) results.resize(kMaxRecentResults);
}

HistoryFigures figuresFrom(const std::vector<GameHistory>& history) {
    HistoryFigures f;
    // Length of the current streak of consecutive wins, in the vector's order.
    std::int64_t run = 0;
    for (const auto& entry : history) {
        ++f.games;
        if (entry.isWin) {
            ++f.wins;
            // The streak is raised before it is compared, so W, W, L, W gives a longest run of 2,
            // and the lone last win gives 1.
            f.longestWinRun = std::max(f.longestWinRun, ++run);
        } else {
            run = 0;
        }
    }
    return f;
}

QString winRateText(std::int64_t games, std::int64_t wins) {
    // The guard keeps the division below from running with zero games.
    if (games <= 0) return QStringLiteral("0%");
    // Share of wins as a percentage with no decimals: 1 win of 4 is 25.0, shown as "25%".
    return fw::Format::fixed(static_cast<double>(wins) / static_cast<double>(games) * 100.0, 0) + "%";
}

bool winRateIsGood(std::int64_t games, std::int64_t wins) {
    // Exactly half is not good: 2 of 4 gives 0.5, which fails the strict comparison.
    return games > 0 && static_cast<double>(wins) / static_cast<double>(games) > 0.5;
}

QString rupees(double amount) { return app::rupees(amount, 0); }

bool isPreset(double stake, const std::vector<double>& presets) {
    return std::find(presets.begin(), presets.end(), stake) != presets.end();
}

QString customChipText(double stake, const std::vector<double>& presets) {
    // The presets already have their own chips, so the custom chip shows only a label for them.
    if (isPreset(stake, presets)) return QStringLiteral("Custom");
    return app::rupees(std::trunc(stake), 0);
}

CustomAmount parseCustomAmount(const QString& text) {
    if (text.isEmpty()) return {CustomAmount::Kind::Empty, 0.0};
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || std::isinf(value)) return {CustomAmount::Kind::Invalid, 0.0};
    // Zero, negatives and a NaN all fail value > 0 and come back Ignored, with the value kept.
    if (!(value > 0)) return {CustomAmount::Kind::Ignored, value};
    return {CustomAmount::Kind::Accepted, value};
}

GameHistory historyEntry(bool win, const std::vector<GameHistory>& history, double stake, double winnings) {
    // The id is the current time in milliseconds, so two entries made within the same millisecond
    // get the same id.
    const std::string gameId = std::to_string(QDateTime::currentMSecsSinceEpoch());
    return GameHistory::createNewEntry(gameId, kGameType, win, history, stake, winnings, kMultiplier);
}

rounds::Result resultOf(int selectedNumber, int generatedNumber, double stake) {
    rounds::Result r;
    r.payout = winnings(stake, selectedNumber, generatedNumber);
    // A win is judged from the payout, so a match on a zero stake pays 0 and is recorded as a
    // loss.
    r.isWin = r.payout > 0;
    r.resultAmount = r.payout;
    r.multiplier = kMultiplier;
    r.drawn = generatedNumber;
    return r;
}

QCoro::Task<Settlement> drawAndSettle(std::shared_ptr<Round> round) {
    Settlement settlement;
    settlement.generatedNumber = drawNumber(round->selectedNumber, fw::Random::instance());
    const rounds::Result result = resultOf(round->selectedNumber, settlement.generatedNumber, round->stake);
    settlement.winnings = result.payout;
    // The result is stored on the open round first. If that fails, no history entry or payout is
    // booked, and the round keeps its stored record.
    if (!co_await rounds::storeResult(round->open, result)) {
        settlement.error = "The round's result could not be stored";
    } else {
        GameHistory entry = historyEntry(result.isWin, round->user.gameHistory, round->stake, result.payout);
        try {
            // The entry, the payout and the settling of the open round go through one call. Its
            // exceptions become the settlement's error instead of escaping the task.
            co_await round->user.addGameHistory(std::move(entry), result.payout, rounds::settling(round->open));
        } catch (const std::exception& e) {
            settlement.error = e.what();
        }
    }
    // The round's user record is moved into the settlement, so the round's own copy is left
    // moved-from.
    settlement.user = std::move(round->user);
    co_return settlement;
}

QCoro::Task<> settleAbandoned(std::shared_ptr<Round> round) {
    const Settlement settlement = co_await drawAndSettle(std::move(round));
    if (settlement.error) qCWarning(app::lcApp, "Error saving game history: %s", settlement.error->c_str());
}

QCoro::Task<double> takeStake(std::shared_ptr<Round> round) {
    const Stake stake{round->stake, round->stake * kMultiplier, true};
    // The open record is built before the stake is taken, so the same commit can write it through
    // rounds::recording.
    round->open = rounds::begin(round->user.userId, kGameType, round->stake);
    round->open.pick = round->selectedNumber;
    // If this throws, staked stays false and nothing is drawn; the failure reaches the caller.
    const double balance = co_await takeStoredStake(round->user.userId, stake, &round->stakeVersions, rounds::recording(round->open));
    round->staked = true;
    // The page set pageGone while the stake was being taken, so the round is drawn and booked
    // here, inside this task, before the balance is returned.
    if (round->pageGone) co_await settleAbandoned(round);
    co_return balance;
}

}  // namespace app::wingo
