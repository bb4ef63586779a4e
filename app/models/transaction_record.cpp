/*
 * Makes the stored form of an approved withdrawal: approvedWithdrawal copies the user and amount
 * and takes the name and UPI ID from the card's map, and toJson lays it out for the write.
 */
#include "models/transaction_record.h"

#include "database_client.h"

namespace app {
namespace {

std::string textOr(const cloud::Map& data, const char* key, const char* fallback) {
    const cloud::Value* v = data.find(key);
    // Missing keys and non-text values alike give the fallback.
    return v && v->isText() ? v->asText() : std::string(fallback);
}

}  // namespace

TransactionRecord TransactionRecord::approvedWithdrawal(const std::string& userId, const cloud::Map& cardData, double amount,
                                                        std::optional<std::string> approvedBy) {
    TransactionRecord r;
    r.userId = userId;
    r.username = textOr(cardData, "username", "Unknown");
    r.amount = amount;
    r.upiId = textOr(cardData, "upiId", "Not provided");
    r.approvedBy = std::move(approvedBy);
    return r;
}

cloud::Map TransactionRecord::toJson() const {
    // approvedWithdrawal never sets type or status, so their defaults are written; no approvedBy
    // becomes a default-constructed cloud::Value.
    return cloud::Map{{"userId", cloud::Value(userId)},
                      {"username", cloud::Value(username)},
                      {"amount", cloud::Value(amount)},
                      {"type", cloud::Value(type)},
                      {"status", cloud::Value(status)},
                      {"upiId", cloud::Value(upiId)},
                      {"timestamp", clients::FieldValue::serverTimestamp()},
                      {"approvedBy", approvedBy ? cloud::Value(*approvedBy) : cloud::Value()}};
}

}  // namespace app
