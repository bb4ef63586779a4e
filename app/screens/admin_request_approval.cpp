// The dashboard's request approval: the Deposits and Withdrawals tabs and their four
// handlers.
//
// An approval settles exactly the request the administrator saw. Its transaction
// reads the player's document and refuses, writing nothing, when the stored request
// is no longer the card's (the player replaced it, another administrator settled
// it); the balance it changes is the stored one, so a game's result that landed
// after the card was drawn is kept. A withdrawal also refuses when the stored
// balance no longer covers it, and writes its TransactionRecord in the same
// transaction as the debit, so money never leaves a balance without its record.

#include <cstdio>
#include <stdexcept>

#include "admin_dashboard.h"
#include "admin_requests_tab.h"
#include "auth_client.h"
#include "colors.h"
#include "database_client.h"
#include "format.h"
#include "ids.h"
#include "transaction_record.h"
#include "user_model.h"

namespace app {
namespace {

namespace c = fw::colors;

// An approval that must not be applied; its text follows the handler's error prefix.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string rupees(double amount) { return "₹" + fw::Format::fixed(amount, 2).toStdString(); }

void requireDocument(const cloud::DocumentSnapshot& stored) {
    if (!stored.exists) throw cloud::Error(cloud::code::kNotFound, "No document to update: " + stored.path.toString());
}

// The stored request must still be the card's amount.
void requireShownRequest(const cloud::Map& stored, const char* key, double shown) {
    const double request = numberOrZero(stored, key);
    if (request <= 0) throw Refused("This request has already been settled.");
    if (request != shown) throw Refused("The request is now " + rupees(request) + "; review the updated card before approving.");
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

admin::RequestsTab* AdminDashboard::_buildDepositRequestsTab() {
    return new admin::RequestsTab(
        admin::RequestKind::deposit,
        [this](const std::string& id, const cloud::Map& data, double amount) { _approveDeposit(id, data, amount); },
        [this](const std::string& id) { _rejectDeposit(id); });
}

admin::RequestsTab* AdminDashboard::_buildWithdrawalRequestsTab() {
    return new admin::RequestsTab(
        admin::RequestKind::withdrawal,
        [this](const std::string& id, const cloud::Map& data, double amount) { _approveWithdrawal(id, data, amount); },
        [this](const std::string& id) { _rejectWithdrawal(id); });
}

QCoro::Task<> AdminDashboard::_approveDeposit(std::string id, cloud::Map data, double amount) {
    (void)data;  // the stored document decides; the card's copy is only what was shown
    setBusy(true);
    try {
        const clients::DocumentReference ref = database_.collection("users").doc(id);
        std::function<QCoro::Task<bool>(clients::Transaction&)> credit = [ref, amount](clients::Transaction& tx) -> QCoro::Task<bool> {
            const cloud::DocumentSnapshot stored = co_await tx.get(ref);
            requireDocument(stored);
            requireShownRequest(stored.data, "depositRequest", amount);
            const double balance = numberOrZero(stored.data, "walletBalance");
            cloud::Map change;
            change.set("walletBalance", cloud::Value(balance + amount));
            change.set("depositRequest", cloud::Value(0.0));
            tx.update(ref, std::move(change));
            co_return true;
        };
        co_await guard(database_.runTransaction<bool>(std::move(credit)));
        showMessage(QStringLiteral("Deposit of ₹") + fw::Format::shortest(amount) + QStringLiteral(" approved successfully"), c::green);
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("Error approving deposit: ") + errorText(e), c::red);
    }
    setBusy(false);
}

QCoro::Task<> AdminDashboard::_rejectDeposit(std::string id) {
    setBusy(true);
    try {
        const clients::DocumentReference ref = database_.collection("users").doc(id);
        cloud::Map change;
        change.set("depositRequest", cloud::Value(0.0));
        co_await guard(ref.update(std::move(change)));
        showMessage("Deposit request rejected", c::orange);
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("Error rejecting deposit: ") + errorText(e), c::red);
    }
    setBusy(false);
}

QCoro::Task<> AdminDashboard::_approveWithdrawal(std::string id, cloud::Map data, double amount) {
    setBusy(true);
    try {
        const clients::DocumentReference ref = database_.collection("users").doc(id);
        // The record's id is made here, once, so that every attempt of the transaction
        // writes the same record.
        const clients::DocumentReference recordRef = database_.collection("transactions").doc(cloud::randomAlphanumeric(cloud::kDocumentIdLength));
        const std::optional<clients::User> admin = auth_.currentUser();
        const TransactionRecord record =
            TransactionRecord::approvedWithdrawal(id, data, amount, admin ? std::optional<std::string>(admin->uid) : std::nullopt);
        // The UPI ID the administrator pays to is part of the request that was shown.
        const cloud::Value* upi = data.find("upiId");
        const cloud::Value shownUpi = upi ? *upi : cloud::Value();
        std::function<QCoro::Task<bool>(clients::Transaction&)> debit = [ref, recordRef, record, amount,
                                                                          shownUpi](clients::Transaction& tx) -> QCoro::Task<bool> {
            const cloud::DocumentSnapshot stored = co_await tx.get(ref);
            requireDocument(stored);
            requireShownRequest(stored.data, "withdrawalRequest", amount);
            const cloud::Value* storedUpi = stored.data.find("upiId");
            if (!((storedUpi ? *storedUpi : cloud::Value()) == shownUpi))
                throw Refused("The request now pays to another UPI ID; review the updated card before approving.");
            const double balance = numberOrZero(stored.data, "walletBalance");
            if (balance < amount) throw Refused("Insufficient balance for withdrawal: the balance is now " + rupees(balance) + ".");
            cloud::Map change;
            change.set("walletBalance", cloud::Value(balance - amount));
            change.set("withdrawalRequest", cloud::Value(0));
            tx.update(ref, std::move(change));
            tx.set(recordRef, record.toJson());
            co_return true;
        };
        co_await guard(database_.runTransaction<bool>(std::move(debit)));
        showMessage(QStringLiteral("Withdrawal of ₹") + fw::Format::fixed(amount, 2) + QStringLiteral(" approved"), c::green);
        co_await guard(_refreshData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error approving withdrawal: %s\n", e.what());
        showMessage(QStringLiteral("Error: ") + errorText(e), c::red);
    }
    setBusy(false);
}

QCoro::Task<> AdminDashboard::_rejectWithdrawal(std::string id) {
    setBusy(true);
    try {
        const clients::DocumentReference ref = database_.collection("users").doc(id);
        cloud::Map change;
        change.set("withdrawalRequest", cloud::Value(0));
        co_await guard(ref.update(std::move(change)));
        showMessage("Withdrawal request rejected", c::amber);
        co_await guard(_refreshData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error rejecting withdrawal: %s\n", e.what());
        showMessage(QStringLiteral("Error: ") + errorText(e), c::red);
    }
    setBusy(false);
}

}  // namespace app
