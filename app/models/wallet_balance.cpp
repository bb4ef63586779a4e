#include "models/wallet_balance.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "database_client.h"
#include "error.h"
#include "models/user_model.h"

namespace app {

InsufficientBalance::InsufficientBalance() : BalanceRefused("Insufficient balance") {}

NotFiniteAmount::NotFiniteAmount(const std::string& what) : BalanceRefused(what) {}

namespace {

// Writes what `next` makes of the stored document as its walletBalance, in one transaction.
QCoro::Task<double> changeStored(std::string uid, std::function<double(const cloud::Map& stored)> next, DocumentVersions* versions,
                                 AlsoInTransaction also = {}) {
    const clients::DocumentReference ref = clients::Database::instance().collection("users").doc(uid);
    DocumentVersions seen;
    std::function<QCoro::Task<double>(clients::Transaction&)> handler = [ref, next, also,
                                                                         &seen](clients::Transaction& tx) -> QCoro::Task<double> {
        // The balance and the totals a stake is checked against; a long history stays where it is.
        std::vector<std::string> fields{"walletBalance", "totalWinAmount", "totalLossAmount"};
        const cloud::DocumentSnapshot snapshot = co_await tx.get(ref, std::move(fields));
        if (!snapshot.exists) throw cloud::Error(cloud::code::kNotFound, "User document not found");
        seen.read = snapshot.version;
        const double balance = next(snapshot.data);
        cloud::Map change;
        change.set("walletBalance", cloud::Value(balance));
        if (also) co_await also(tx);
        tx.update(ref, std::move(change));
        co_return balance;
    };
    const double balance = co_await clients::Database::instance().runTransaction<double>(std::move(handler), &seen.written);
    if (versions) *versions = seen;
    co_return balance;
}

}  // namespace

double changedBalance(double balance, double delta) {
    if (!std::isfinite(delta)) throw NotFiniteAmount("The amount is not a finite number");
    const double next = balance + delta;
    // A debit that would go below zero is short, whatever else its result would be.
    if (delta < 0 && next < 0) throw InsufficientBalance();
    if (!std::isfinite(next)) throw NotFiniteAmount("The balance would not be a finite number");
    return next;
}

double stakedBalance(const cloud::Map& stored, const Stake& stake) {
    // An integer balance counts as its rupees; text or any other kind is refused.
    // The totals are read only when the booking will add to them.
    MoneyFigures figures{.walletBalance = numberOrZero(stored, "walletBalance")};
    if (stake.countsTotals) {
        figures.totalWinAmount = numberOrZero(stored, "totalWinAmount");
        figures.totalLossAmount = numberOrZero(stored, "totalLossAmount");
    }
    return stakedBalance(figures, stake);
}

double stakedBalance(const MoneyFigures& stored, const Stake& stake) {
    const double left = changedBalance(stored.walletBalance, -stake.amount);
    auto settleable = [](double amount) {
        if (!std::isfinite(amount)) throw NotFiniteAmount("The round's result could not be stored as a finite number");
    };
    settleable(stake.largestPayout);
    settleable(left + stake.largestPayout);
    if (stake.countsTotals) {
        settleable(stored.totalWinAmount + stake.largestPayout);
        settleable(stored.totalLossAmount + stake.amount);
    }
    return left;
}

QCoro::Task<double> changeStoredBalance(std::string uid, double delta, DocumentVersions* versions) {
    std::function<double(const cloud::Map&)> next = [delta](const cloud::Map& stored) {
        return changedBalance(numberOrZero(stored, "walletBalance"), delta);
    };
    co_return co_await changeStored(std::move(uid), std::move(next), versions);
}

QCoro::Task<double> takeStoredStake(std::string uid, Stake stake, DocumentVersions* versions, AlsoInTransaction also) {
    std::function<double(const cloud::Map&)> next = [stake](const cloud::Map& stored) { return stakedBalance(stored, stake); };
    co_return co_await changeStored(std::move(uid), std::move(next), versions, std::move(also));
}

}  // namespace app
