#pragma once

// One approved withdrawal as it is kept in the collection "transactions": written
// once, with the balance change it pays out, and never changed afterwards.

#include <optional>
#include <string>

#include "value.h"

namespace app {

struct TransactionRecord {
    std::string userId;
    std::string username;
    double amount = 0.0;
    std::string type = "withdrawal";
    std::string status = "approved";
    std::string upiId;
    // The approving administrator's uid; none when nobody is signed in.
    std::optional<std::string> approvedBy;

    // The record of a withdrawal approved from a request card: the name and UPI ID are
    // the ones the card showed ("Unknown" and "Not provided" when it had none).
    static TransactionRecord approvedWithdrawal(const std::string& userId, const cloud::Map& cardData, double amount,
                                                std::optional<std::string> approvedBy);

    // The stored keys in their order; `timestamp` is the store's time of the write.
    [[nodiscard]] cloud::Map toJson() const;
};

}  // namespace app
