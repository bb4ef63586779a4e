/*
 * Rules and bookkeeping for the number round. They cover drawing the result, paying out a stake,
 * keeping the recent-results list short, summing history into games, wins and the longest run of
 * wins, formatting rates, rupee amounts and chip text, and parsing a typed stake. Only
 * changeStoredBalance touches stored data: it moves the user's wallet balance inside a database
 * transaction. The other functions work only on their arguments and the given random source.
 */
#include "wingo_round.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "database_client.h"
#include "format.h"
#include "random.h"

namespace app::wingo {

int drawNumber(int selectedNumber, fw::Random& random) {
    const double u = random.nextDouble();
    // The player's number is returned outright when u < 0.1 and a further nextInt(3) gives 0;
    // every other case falls to nextInt(10). Because && short-circuits, nextInt(3) is drawn only
    // when u < 0.1.
    if (u < 0.1 && random.nextInt(3) == 0) return selectedNumber;
    return random.nextInt(10);
}

double winnings(double stake, int selectedNumber, int generatedNumber) {
    return selectedNumber == generatedNumber ? stake * kMultiplier : 0.0;
}

void addRecentResult(std::vector<RecentResult>& results, RecentResult result) {
    results.insert(results.begin(), std::move(result));
    // The newest result goes first, and anything beyond kMaxRecentResults is dropped from the old
    // end, so a full list stays full.
    if (results.size() > kMaxRecentResults) results.resize(kMaxRecentResults);
}

HistoryFigures figuresFrom(const std::vector<GameHistory>& history) {
    HistoryFigures f;
    std::int64_t run = 0;
    for (const auto& entry : history) {
        ++f.games;
        if (entry.isWin) {
            ++f.wins;
            // run counts consecutive wins in history order and resets on any loss: W W L W W W
            // gives 6 games, 5 wins and a longest run of 3.
            f.longestWinRun = std::max(f.longestWinRun, ++run);
        } else {
            run = 0;
        }
    }
    return f;
}

QString winRateText(std::int64_t games, std::int64_t wins) {
    // With no games the result is 0% rather than a division by zero; 2 wins in 3 games formats
    // 66.66… with no decimals.
    if (games <= 0) return QStringLiteral("0%");
    return fw::Format::fixed(static_cast<double>(wins) / static_cast<double>(games) * 100.0, 0) + "%";
}

bool winRateIsGood(std::int64_t games, std::int64_t wins) {
    // The rate must be strictly above half: 5 wins in 10 games is not good, 6 is.
    return games > 0 && static_cast<double>(wins) / static_cast<double>(games) > 0.5;
}

QString rupees(double amount) { return QStringLiteral("₹") + fw::Format::fixed(amount, 0); }

bool isPreset(double stake, const std::vector<double>& presets) {
    // The comparison uses exact floating-point equality, so a stake counts as a preset only when
    // it equals a listed value exactly.
    return std::find(presets.begin(), presets.end(), stake) != presets.end();
}

QString customChipText(double stake, const std::vector<double>& presets) {
    // A preset stake leaves the chip reading Custom; any other stake shows with its fraction cut
    // off, so 125.9 shows as ₹125.
    if (isPreset(stake, presets)) return QStringLiteral("Custom");
    return QStringLiteral("₹") + fw::Format::fixed(std::trunc(stake), 0);
}

CustomAmount parseCustomAmount(const QString& text) {
    // Emptiness is tested before trimming, so text made only of spaces trims to empty, fails to
    // parse and comes back Invalid.
    if (text.isEmpty()) return {CustomAmount::Kind::Empty, 0.0};
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || std::isinf(value)) return {CustomAmount::Kind::Invalid, 0.0};
    // Zero, negative values and NaN all land here, because !(value > 0) holds for each of them;
    // the parsed value is still returned.
    if (!(value > 0)) return {CustomAmount::Kind::Ignored, value};
    return {CustomAmount::Kind::Accepted, value};
}

QCoro::Task<> changeStoredBalance(std::string uid, double amount) {
    const clients::DocumentReference ref = clients::Database::instance().collection("users").doc(uid);
    // The read and the write both go through tx. A throw leaves the handler before tx.update, so
    // no change is queued.
    std::function<QCoro::Task<>(clients::Transaction&)> handler = [ref, amount](clients::Transaction& tx) -> QCoro::Task<> {
        const cloud::DocumentSnapshot snapshot = co_await tx.get(ref);
        if (!snapshot.exists) throw std::runtime_error("User document not found");
        // An integer balance counts as its rupees; text or any other kind is refused.
        const double balance = numberOrZero(snapshot.data, "walletBalance");
        const double next = balance + amount;
        // A debit that would take the balance below zero is refused; ending at exactly 0 is
        // allowed.
        if (next < 0) throw std::runtime_error("Insufficient balance");
        cloud::Map change;
        change.set("walletBalance", cloud::Value(next));
        tx.update(ref, std::move(change));
    };
    co_await clients::Database::instance().runTransaction(std::move(handler));
}

}  // namespace app::wingo
