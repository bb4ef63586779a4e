#pragma once

// The one rule for changing a player's stored balance, used by every game and by the
// player model: a change is applied to the balance as stored, inside the transaction
// that writes it, so a change made elsewhere meanwhile is kept; a debit never takes the
// balance below zero, and no amount or balance that is not a finite number is stored.

#include <QCoro/QCoroTask>

#include <stdexcept>
#include <string>

#include "document.h"
#include "models/user_model.h"
#include "value.h"

namespace app {

// A balance change the record cannot take; nothing was written.
class BalanceRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The debit is larger than the stored balance. Its text is "Insufficient balance".
class InsufficientBalance final : public BalanceRefused {
public:
    InsufficientBalance();
};

// The change, or what it would come to, is not a finite number.
class NotFiniteAmount final : public BalanceRefused {
public:
    explicit NotFiniteAmount(const std::string& what);
};

// `balance` + `delta`. Throws InsufficientBalance when a debit (a negative delta) would
// leave less than zero, NotFiniteAmount when the delta or the result is not finite. A
// credit is taken whatever the balance it lands on.
double changedBalance(double balance, double delta);

// A game round's stake, with what its booking may later have to store.
struct Stake {
    double amount = 0.0;         // taken off the balance when the round starts
    double largestPayout = 0.0;  // the most the round can credit back, gross
    bool countsTotals = false;   // its booking adds to totalWinAmount or totalLossAmount
};

// The balance the record `stored` (at least its walletBalance, totalWinAmount and
// totalLossAmount) is left with once `stake` is taken, by changedBalance.
// A stake is taken only when the round can be settled afterwards whichever way it ends:
// throws NotFiniteAmount when its largest payout, the balance that payout would come to,
// or (with countsTotals) a total the booking adds to would not be a finite number. So no
// stake is taken for a round whose result could not be paid or recorded.
double stakedBalance(const cloud::Map& stored, const Stake& stake);

// The money figures of a player's record, for the same rule on a record already read.
struct MoneyFigures {
    double walletBalance = 0.0;
    double totalWinAmount = 0.0;
    double totalLossAmount = 0.0;
};
double stakedBalance(const MoneyFigures& stored, const Stake& stake);

// Where a change of the player's document stands among others' writes: the stored
// document's version its transaction read, and the version its own write made. A reader
// whose copy was read at `read` knows that nobody else has written since, and that its
// copy with this change is the document as of `written`.
struct DocumentVersions {
    cloud::Version read = 0;
    cloud::Version written = 0;
};

// The version a copy known at `known` is known at after the write `versions` was made on
// it: the written version when the write read the very version the copy was known at
// (nobody else wrote in between), else 0 (not known: only a fresh read tells).
inline cloud::Version versionAfterOwnWrite(cloud::Version known, const DocumentVersions& versions) {
    return known != 0 && versions.read == known ? versions.written : 0;
}

// Adds `delta` to the stored walletBalance of users/<uid> by that rule, in one
// transaction, and gives the new stored balance (written as a double). Fails with a
// BalanceRefused, with a not-found cloud::Error when there is no such document ("User
// document not found"), or with the store's or the format's error; nothing is written
// then. Touches no page, so it may run on after the page that started it has gone.
// With `versions`, the versions of the change are left there.
QCoro::Task<double> changeStoredBalance(std::string uid, double delta, DocumentVersions* versions = nullptr);

// Takes a round's stake off the stored balance of users/<uid> by stakedBalance, in one
// transaction, and gives the new stored balance; fails and writes nothing as
// changeStoredBalance does.
// With `also`, its writes are stored in the same commit (the round's own record).
QCoro::Task<double> takeStoredStake(std::string uid, Stake stake, DocumentVersions* versions = nullptr, AlsoInTransaction also = {});

}  // namespace app
