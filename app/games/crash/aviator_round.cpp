/*
 * Implements the crash game's round rules (climb per tick, crash chance, crash delay, round id),
 * the stake field's parsing, the multiplier colour bands, and the coroutine writes that open, end
 * and book a round in the player's record. Every record write goes through changeRecord, which
 * waits for a WriteTurns turn, holds it in a Turn and then calls the model's transaction.
 * openRound writes the opening records and settles the round if its page closed meanwhile.
 * endRound stores the result first and books it only when that succeeded. WriteTurns queues
 * waiting coroutines in order and resumes the next one from the event loop.
 */
#include "games/crash/aviator_round.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "app_log.h"
#include "colors.h"
#include "database_client.h"
#include "error.h"
#include "models/wallet_balance.h"
#include "random.h"

namespace app::aviator {
namespace {

using cloud::Map;
using cloud::Value;

TimePoint now() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

void log(const char* prefix, const std::exception& e) {
    qCDebug(app::lcApp).noquote() << QString::fromUtf8(prefix) + QString::fromUtf8(e.what());
}

// `applied` is false for the opening record (value 1.0) and true for the closing one. The
// timestamp is taken when the record is built, not when it is stored.
GameMultiplier multiplierRecord(const std::string& gameId, double value, bool applied) {
    GameMultiplier record;
    record.gameId = gameId;
    record.gameType = kGameType;
    record.multiplierValue = value;
    record.timestamp = now();
    record.applied = applied;
    return record;
}

// Built outside the coroutines: GCC 12 cannot keep an initializer list alive across a co_await.
Map activeGameRecord(const Round& round) {
    // Dereferences `uid`, so it may only be called for a round with a player, as openRoundRecords
    // ensures.
    return Map{{"userId", Value(*round.uid)},
               {"gameType", Value(kGameType)},
               {"betAmount", Value(round.bet)},
               {"currentMultiplier", Value(1.0)},
               {"gameId", Value(round.gameId)},
               {"active", Value(true)},
               {"timestamp", clients::FieldValue::serverTimestamp()}};
}

// Holds a write's turn until it ends, however it ends.
class Turn {
public:
    explicit Turn(std::shared_ptr<WriteTurns> turns) : turns_(std::move(turns)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    // Because the turn is given back in the destructor, a write that throws still passes the turn
    // to the next waiter.
    ~Turn() {
        if (turns_) turns_->give();
    }

private:
    std::shared_ptr<WriteTurns> turns_;
};

// Changes the player's record in one transaction on users/<uid>, in the page's turn.
QCoro::Task<> changeRecord(Round round, std::vector<std::string> keys, std::function<void(UserModel&)> change, AlsoInTransaction also) {
    // Without a page's turns, a fresh WriteTurns is never busy, so the write starts at once and is
    // not ordered against any other write.
    std::shared_ptr<WriteTurns> turns = round.turns ? round.turns : std::make_shared<WriteTurns>();
    WriteTurns::Awaiter turn = turns->take();  // named: GCC 12 destroys a temporary awaiter twice
    co_await turn;
    // Built only after the turn is held, so give() is never called for a turn that was not taken.
    const Turn held(turns);
    co_await round.model->changeRecord(std::move(keys), std::move(change), std::move(also));
}

}  // namespace

double crashFactor(double multiplier) { return multiplier / 5.0 + 1.0; }

double roundIncrement(fw::Random& random) { return 0.01 + 0.01 * random.nextDouble(); }

bool crashesThisTick(double multiplier, fw::Random& random) {
    // The ceiling is checked first, so no random number is drawn there.
    if (multiplier >= kMaxMultiplier) return true;
    if (multiplier < kCrashThreshold) return false;
    // At 3.0x the factor is 1.6, giving a 1.6 % chance per tick.
    return random.nextDouble() < crashFactor(multiplier) * kBaseCrashChance;
}

std::chrono::milliseconds crashDelay(fw::Random& random) { return std::chrono::milliseconds(1500 + random.nextInt(3500)); }

std::string makeGameId(std::int64_t epochMs, fw::Random& random) {
    return "aviator_" + std::to_string(epochMs) + "_" + std::to_string(random.nextInt(10000));
}

std::optional<double> parseStake(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // NaN and Infinity are matched separately because the number pattern rejects them. "-NaN" also
    // yields a plain quiet NaN.
    static const QRegularExpression special(QStringLiteral("^([+-]?)(NaN|Infinity)$"));
    if (const auto m = special.match(t); m.hasMatch()) {
        if (m.captured(2) == QLatin1String("NaN")) return std::numeric_limits<double>::quiet_NaN();
        return m.captured(1) == QLatin1String("-") ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    static const QRegularExpression number(QStringLiteral("^([+-]?)((\\d+\\.?\\d*|\\.\\d+)([eE]([+-]?)\\d+)?)$"));
    const auto m = number.match(t);
    if (!m.hasMatch()) return std::nullopt;
    // The sign is stripped before parsing and applied at the end, because from_chars does not
    // accept a leading '+'.
    const std::string digits = m.captured(2).toStdString();
    const bool negative = m.captured(1) == QLatin1String("-");
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // For example, "1e400" becomes infinity and "1e-400" becomes 0, chosen by the exponent's sign
    // in capture 5.
    if (error == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as the field's users would expect.
        const bool tiny = m.captured(5) == QLatin1String("-");
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Rejects NaN, both infinities, zero and negatives.
bool isPlayableStake(double amount) { return std::isfinite(amount) && amount > 0.0; }

Band bandFor(double multiplier) {
    using namespace fw::colors;
    // Each band includes its lower bound: 2.0 falls in the amber band, and 5.0 falls in the red
    // one.
    if (multiplier < 1.5) return {white, false, black45};
    if (multiplier < 2.0) return {white, false, green};
    if (multiplier < 3.0) return {amber, true, blue};
    if (multiplier < 5.0) return {orange, true, orange};
    return {red, true, red};
}

rounds::Result resultOf(bool won, double multiplier, double payout) {
    rounds::Result r;
    r.isWin = won;
    r.payout = won ? payout : 0.0;
    r.resultAmount = r.payout;
    r.multiplier = multiplier;
    return r;
}

QCoro::Task<> openRoundRecords(Round round) {
    if (!round.model) co_return;
    const GameMultiplier record = multiplierRecord(round.gameId, 1.0, false);
    const double bet = round.bet;
    std::function<void(UserModel&)> change = [record, bet](UserModel& user) {
        // No stake is taken for a round whose cash-out could not be paid. Only the balance
        // is read here, so the totals the booking adds to are not checked.
        const Stake stake{.amount = bet, .largestPayout = bet * kMaxMultiplier};
        user.walletBalance = stakedBalance(MoneyFigures{.walletBalance = user.walletBalance}, stake);
        user.multiplierHistory.push_back(record);
    };
    // Names the fields of users/<uid> that the transaction writes, matching what `change` touches.
    std::vector<std::string> keys{"multiplierHistory", "walletBalance"};
    std::optional<Map> activeGame;
    if (round.uid) activeGame = activeGameRecord(round);
    // Without a uid, no "active_games" record is written.
    AlsoInTransaction also = rounds::recording(round.open, std::move(activeGame));
    co_await changeRecord(std::move(round), std::move(keys), std::move(change), std::move(also));
}

QCoro::Task<> bookResult(Round round, bool won, double multiplier, double payout, AlsoInTransaction also) {
    if (!round.model) co_return;
    // The running totals follow on from the stored history: bookGame sets them.
    const GameHistory entry = GameHistory::createNewEntry(round.gameId, kGameType, won, {}, round.bet, won ? payout : 0.0, multiplier);
    const GameMultiplier record = multiplierRecord(round.gameId, multiplier, true);
    std::function<void(UserModel&)> change = [entry, record, won, payout](UserModel& user) {
        // The balance is computed before bookGame and assigned after it. The record therefore ends
        // with the earlier balance plus the payout, whatever bookGame does to that field.
        const double balance = won ? changedBalance(user.walletBalance, payout) : user.walletBalance;
        user.bookGame(entry, true);
        user.walletBalance = balance;
        user.multiplierHistory.push_back(record);
    };
    std::vector<std::string> keys{"multiplierHistory", "gameHistory", "totalWinAmount", "totalLossAmount"};
    // A loss leaves the balance alone, because the stake was already taken when the round opened.
    if (won) keys.emplace_back("walletBalance");
    co_await changeRecord(std::move(round), std::move(keys), std::move(change), std::move(also));
}

QCoro::Task<Ending> endRound(Round round, bool won, double multiplier, double payout) {
    Ending ending;
    if (!round.model) co_return ending;
    // If the result cannot be stored, nothing is booked and `error` stays empty.
    ending.stored = co_await rounds::storeResult(round.open, resultOf(won, multiplier, payout));
    if (!ending.stored) co_return ending;
    try {
        AlsoInTransaction also = rounds::settling(round.open);
        // A failure in either building the settling writes or in the booking is caught and
        // returned in `error`, not thrown.
        co_await bookResult(round, won, multiplier, payout, std::move(also));
    } catch (const std::exception& e) {
        ending.error = e.what();
    }
    co_return ending;
}

QCoro::Task<> settleAbandoned(Round round, double multiplier) {
    // An abandoned round counts as a loss with no payout.
    const Ending ending = co_await endRound(std::move(round), false, multiplier, 0.0);
    if (ending.error) log("Error processing game result: ", std::runtime_error(*ending.error));
}

WriteTurns::Awaiter WriteTurns::take() { return Awaiter{*this}; }

bool WriteTurns::Awaiter::await_ready() noexcept {
    // A free turn is taken without suspending. A busy one makes the caller suspend and join the
    // queue.
    if (turns.busy_) return false;
    turns.busy_ = true;
    return true;
}

// Waiters are resumed in the order they arrived.
void WriteTurns::Awaiter::await_suspend(std::coroutine_handle<> waiting) { turns.waiting_.push_back(waiting); }

void WriteTurns::give() {
    if (waiting_.empty()) {
        // `busy_` is cleared only when no one is waiting. Otherwise it stays set while the turn
        // passes straight to the next waiter.
        busy_ = false;
        return;
    }
    // The turn passes straight on; the next write resumes from the event loop, not
    // inside the one that just ended.
    const std::coroutine_handle<> next = waiting_.front();
    waiting_.pop_front();
    // The queued call needs a running QCoreApplication. It resumes the next writer only after the
    // current call stack has unwound.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<> openRound(Round round, std::shared_ptr<const bool> abandoned) {
    co_await openRoundRecords(round);
    // The flag is read only after the opening records are stored. If they fail, the exception
    // propagates and no settlement runs.
    if (*abandoned) co_await settleAbandoned(round, 1.0);
}

}  // namespace app::aviator
