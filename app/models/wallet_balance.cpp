#include "wallet_balance.h"

#include <cmath>
#include <functional>

#include "database_client.h"
#include "error.h"
#include "user_model.h"

namespace app {

InsufficientBalance::InsufficientBalance() : BalanceRefused("Insufficient balance") {}

NotFiniteAmount::NotFiniteAmount(const std::string& what) : BalanceRefused(what) {}

double changedBalance(double balance, double delta) {
    if (!std::isfinite(delta)) throw NotFiniteAmount("The amount is not a finite number");
    const double next = balance + delta;
    if (!std::isfinite(next)) throw NotFiniteAmount("The balance would not be a finite number");
    if (delta < 0 && next < 0) throw InsufficientBalance();
    return next;
}

QCoro::Task<double> changeStoredBalance(std::string uid, double delta) {
    const clients::DocumentReference ref = clients::Database::instance().collection("users").doc(uid);
    std::function<QCoro::Task<double>(clients::Transaction&)> handler = [ref, delta](clients::Transaction& tx) -> QCoro::Task<double> {
        const cloud::DocumentSnapshot snapshot = co_await tx.get(ref);
        if (!snapshot.exists) throw cloud::Error(cloud::code::kNotFound, "User document not found");
        // An integer balance counts as its rupees; text or any other kind is refused.
        const double next = changedBalance(numberOrZero(snapshot.data, "walletBalance"), delta);
        cloud::Map change;
        change.set("walletBalance", cloud::Value(next));
        tx.update(ref, std::move(change));
        co_return next;
    };
    co_return co_await clients::Database::instance().runTransaction<double>(std::move(handler));
}

}  // namespace app
