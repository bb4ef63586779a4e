#pragma once

// The checks a dashboard's money write makes on the stored document inside its
// transaction: the request it settles is still the one its card showed, and the
// balance it stores follows the balance rule.

#include <optional>
#include <stdexcept>
#include <string>

#include "document.h"
#include "value.h"

namespace app::admin {

// A write that must not be applied; its text follows the handler's error prefix.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A missing document fails like an update of it would.
void requireDocument(const cloud::DocumentSnapshot& stored);

// The request a card showed: the request field, its amount and, for a withdrawal, the
// UPI ID it pays to (as delivered, null when there was none).
struct ShownRequest {
    const char* key;
    double amount;
    std::optional<cloud::Value> upiId;

    static ShownRequest deposit(double amount);
    static ShownRequest withdrawal(const cloud::Map& cardData, double amount);

    // Refuses when the stored request is no longer this one: settled meanwhile, replaced
    // by another amount, or now paying to another UPI ID. `action` ends the advice
    // ("approving", "rejecting").
    void check(const cloud::Map& stored, const char* action) const;
};

// The balance a write stores: `balance` + `delta` by the one balance rule
// (app::changedBalance), a debit below zero throwing its InsufficientBalance, and a result
// that would not be a finite number refused as too large to store.
double settledBalance(double balance, double delta);

}  // namespace app::admin
