#include "games/crash/aviator_round.h"

#include <QDebug>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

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

constexpr const char* kGameType = "aviator";

TimePoint now() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

void log(const char* prefix, const std::exception& e) {
    qCDebug(app::lcApp).noquote() << QString::fromUtf8(prefix) + QString::fromUtf8(e.what());
}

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
    return Map{{"userId", Value(*round.uid)},
               {"gameType", Value(kGameType)},
               {"betAmount", Value(round.bet)},
               {"currentMultiplier", Value(1.0)},
               {"gameId", Value(round.gameId)},
               {"active", Value(true)},
               {"timestamp", clients::FieldValue::serverTimestamp()}};
}

Map closingChange(double multiplier) { return Map{{"currentMultiplier", Value(multiplier)}, {"active", Value(false)}}; }

// Applies a bet to the stored player: the opening record and the debit of the stake,
// refused (nothing written) when the stored balance does not cover it.
Map applyOpening(UserModel& stored, const Round& round) {
    stored.walletBalance = changedBalance(stored.walletBalance, -round.bet);
    stored.multiplierHistory.push_back(multiplierRecord(round.gameId, 1.0, false));
    const Map all = stored.toJson();
    Map changed;
    for (const char* key : {"multiplierHistory", "walletBalance"}) changed.set(key, *all.find(key));
    return changed;
}

// Applies a round's result to the stored player and gives the keys that changed.
Map applyResult(UserModel& stored, const Round& round, bool won, double multiplier, double payout) {
    if (won) stored.walletBalance = changedBalance(stored.walletBalance, payout);
    stored.bookGame(
        GameHistory::createNewEntry(round.gameId, kGameType, won, stored.gameHistory, round.bet, won ? payout : 0.0, multiplier), true);
    stored.multiplierHistory.push_back(multiplierRecord(round.gameId, multiplier, true));
    const Map all = stored.toJson();
    Map changed;
    for (const char* key : {"multiplierHistory", "gameHistory", "totalWinAmount", "totalLossAmount"}) changed.set(key, *all.find(key));
    if (won) changed.set("walletBalance", *all.find("walletBalance"));
    return changed;
}

}  // namespace

double crashFactor(double multiplier) { return multiplier / 5.0 + 1.0; }

double roundIncrement(fw::Random& random) { return 0.01 + 0.01 * random.nextDouble(); }

bool crashesThisTick(double multiplier, fw::Random& random) {
    if (multiplier >= kMaxMultiplier) return true;
    if (multiplier < kCrashThreshold) return false;
    return random.nextDouble() < crashFactor(multiplier) * kBaseCrashChance;
}

std::chrono::milliseconds crashDelay(fw::Random& random) { return std::chrono::milliseconds(1500 + random.nextInt(3500)); }

std::string makeGameId(std::int64_t epochMs, fw::Random& random) {
    return "aviator_" + std::to_string(epochMs) + "_" + std::to_string(random.nextInt(10000));
}

std::optional<double> parseStake(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    static const QRegularExpression special(QStringLiteral("^([+-]?)(NaN|Infinity)$"));
    if (const auto m = special.match(t); m.hasMatch()) {
        if (m.captured(2) == QLatin1String("NaN")) return std::numeric_limits<double>::quiet_NaN();
        return m.captured(1) == QLatin1String("-") ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    static const QRegularExpression number(QStringLiteral("^([+-]?)((\\d+\\.?\\d*|\\.\\d+)([eE]([+-]?)\\d+)?)$"));
    const auto m = number.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const std::string digits = m.captured(2).toStdString();
    const bool negative = m.captured(1) == QLatin1String("-");
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as the field's users would expect.
        const bool tiny = m.captured(5) == QLatin1String("-");
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

bool isPlayableStake(double amount) { return std::isfinite(amount) && amount > 0.0; }

Band bandFor(double multiplier) {
    using namespace fw::colors;
    if (multiplier < 1.5) return {white, false, black45};
    if (multiplier < 2.0) return {white, false, green};
    if (multiplier < 3.0) return {amber, true, blue};
    if (multiplier < 5.0) return {orange, true, orange};
    return {red, true, red};
}

QCoro::Task<> openRoundRecords(Round round) {
    if (!round.model) co_return;
    const std::string uid = round.model->userId;
    const clients::DocumentReference ref = clients::Database::instance().collection("users").doc(uid);
    std::function<QCoro::Task<UserModel>(clients::Transaction&)> handler = [ref, uid,
                                                                            round](clients::Transaction& tx) -> QCoro::Task<UserModel> {
        const cloud::DocumentSnapshot snapshot = co_await tx.get(ref);
        if (!snapshot.exists) throw cloud::Error(cloud::code::kNotFound, "No document to update: users/" + uid);
        UserModel stored = UserModel::fromJson(snapshot.data, uid);
        tx.update(ref, applyOpening(stored, round));
        co_return stored;
    };
    UserModel stored = co_await clients::Database::instance().runTransaction<UserModel>(std::move(handler));
    *round.model = std::move(stored);
}

QCoro::Task<> registerActiveGame(Round round) {
    if (!round.uid) co_return;
    const clients::CollectionReference games = clients::Database::instance().collection("active_games");
    try {
        co_await games.add(activeGameRecord(round));
    } catch (const std::exception& e) {
        log("Error registering active game: ", e);
    }
}

QCoro::Task<bool> closeActiveGame(Round round, double multiplier) {
    if (!round.uid) co_return true;
    const clients::CollectionReference games = clients::Database::instance().collection("active_games");
    const clients::Query query = games.whereEqualTo("userId", Value(*round.uid)).whereEqualTo("gameId", Value(round.gameId));
    bool ok = true;
    try {
        const clients::QuerySnapshot found = co_await query.get();
        for (const auto& doc : found.docs) {
            const clients::DocumentReference ref = games.doc(doc.id());  // named: no temporary inside the co_await
            co_await ref.update(closingChange(multiplier));
        }
    } catch (const std::exception& e) {
        log("Error updating active game: ", e);
        ok = false;
    }
    co_return ok;
}

QCoro::Task<> bookResult(Round round, bool won, double multiplier, double payout) {
    if (!round.model) co_return;
    const std::string uid = round.model->userId;
    const clients::DocumentReference ref = clients::Database::instance().collection("users").doc(uid);
    std::function<QCoro::Task<UserModel>(clients::Transaction&)> handler = [ref, uid, round, won, multiplier,
                                                                            payout](clients::Transaction& tx) -> QCoro::Task<UserModel> {
        const cloud::DocumentSnapshot snapshot = co_await tx.get(ref);
        if (!snapshot.exists) throw cloud::Error(cloud::code::kNotFound, "No document to update: users/" + uid);
        UserModel stored = UserModel::fromJson(snapshot.data, uid);
        tx.update(ref, applyResult(stored, round, won, multiplier, payout));
        co_return stored;
    };
    UserModel stored = co_await clients::Database::instance().runTransaction<UserModel>(std::move(handler));
    *round.model = std::move(stored);
}

QCoro::Task<> settleAbandoned(Round round, double multiplier) {
    co_await closeActiveGame(round, multiplier);
    try {
        co_await bookResult(round, false, multiplier, 0.0);
    } catch (const std::exception& e) {
        log("Error processing game result: ", e);
    }
}

QCoro::Task<> openRound(Round round, std::shared_ptr<const bool> abandoned) {
    co_await openRoundRecords(round);
    co_await registerActiveGame(round);
    if (*abandoned) co_await settleAbandoned(round, 1.0);
}

}  // namespace app::aviator
