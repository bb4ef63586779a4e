/*
 * Implements the checks made inside a money transaction. requireDocument turns a missing snapshot
 * into a not-found cloud::Error, and check() refuses any difference from the shown request.
 * settledBalance turns NotFiniteAmount into Refused but lets InsufficientBalance reach the caller.
 */
#include "admin/settlement.h"

#include "error.h"
#include "format.h"
#include "models/user_model.h"
#include "models/wallet_balance.h"
#include "widgets/money_text.h"

namespace app::admin {
void requireDocument(const cloud::DocumentSnapshot& stored) {
    if (!stored.exists) throw cloud::Error(cloud::code::kNotFound, "No document to update: " + stored.path.toString());
}

ShownRequest ShownRequest::deposit(double amount) { return {"depositRequest", amount, std::nullopt}; }

// A withdrawal always holds a upiId, which is a default cloud::Value when the card had none, so
// one added since is still refused.
ShownRequest ShownRequest::withdrawal(const cloud::Map& cardData, double amount) {
    const cloud::Value* upi = cardData.find("upiId");
    return {"withdrawalRequest", amount, upi ? *upi : cloud::Value()};
}

// A missing request reads as 0 and counts as settled. The amount must match exactly: 100 against a
// stored 100.0 passes, while 100.5 is refused.
void ShownRequest::check(const cloud::Map& stored, const char* action) const {
    const double request = numberOrZero(stored, key);
    if (request <= 0) throw Refused("This request has already been settled.");
    if (request != amount)
        throw Refused("The request is now " + rupees(request).toStdString() + "; review the updated card before " + action + ".");
    if (upiId) {
        const cloud::Value* storedUpi = stored.find("upiId");
        if (!((storedUpi ? *storedUpi : cloud::Value()) == *upiId))
            throw Refused(std::string("The request now pays to another UPI ID; review the updated card before ") + action + ".");
    }
}

double settledBalance(double balance, double delta) {
    try {
        return changedBalance(balance, delta);
    } catch (const NotFiniteAmount&) {
        throw Refused("The new balance would be too large to store.");
    }
}

}  // namespace app::admin
