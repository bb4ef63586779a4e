// The dashboard's request approval: the Deposits and Withdrawals tabs and their four
// handlers.
//
// Every handler settles exactly the request the administrator saw: the card hands it
// the row drawn when its button went down, and its transaction reads the player's
// document and refuses, writing nothing, when the stored request is no longer that
// one (the player replaced it, another administrator settled it). The balance an
// approval changes is the stored one, so a game's result that landed after the card
// was drawn is kept, and a result that would not be a finite number is refused. A
// withdrawal also refuses when the stored balance no longer covers it, and writes its
// TransactionRecord in the same transaction as the debit, so money never leaves a
// balance without its record.

#include <cstdio>

#include "admin/admin_dashboard.h"
#include "admin/requests_tab.h"
#include "admin/settlement.h"
#include "app_log.h"
#include "auth_client.h"
#include "colors.h"
#include "database_client.h"
#include "format.h"
#include "ids.h"
#include "models/transaction_record.h"
#include "models/user_model.h"
#include "models/wallet_balance.h"

namespace app {
namespace {

namespace c = fw::colors;
using admin::Refused;
using admin::ShownRequest;

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

using Settlement = std::function<QCoro::Task<bool>(clients::Transaction&)>;

// A rejection: clears the request field with `cleared` when the stored request is still
// the one shown.
Settlement clearing(clients::DocumentReference ref, ShownRequest shown, cloud::Value cleared) {
    return [ref, shown, cleared](clients::Transaction& tx) -> QCoro::Task<bool> {
        const cloud::DocumentSnapshot stored = co_await tx.get(ref);
        admin::requireDocument(stored);
        shown.check(stored.data, "rejecting");
        cloud::Map change;
        change.set(shown.key, cleared);
        tx.update(ref, std::move(change));
        co_return true;
    };
}

}  // namespace

admin::RequestsTab* AdminDashboard::_buildDepositRequestsTab() {
    return new admin::RequestsTab(
        admin::RequestKind::deposit, [this](const admin::RequestRow& r) { _approveDeposit(r.id, r.data, r.amount); },
        [this](const admin::RequestRow& r) { _rejectDeposit(r.id, r.amount); });
}

admin::RequestsTab* AdminDashboard::_buildWithdrawalRequestsTab() {
    return new admin::RequestsTab(
        admin::RequestKind::withdrawal, [this](const admin::RequestRow& r) { _approveWithdrawal(r.id, r.data, r.amount); },
        [this](const admin::RequestRow& r) { _rejectWithdrawal(r.id, r.data, r.amount); });
}

QCoro::Task<> AdminDashboard::_approveDeposit(std::string id, cloud::Map data, double amount) {
    (void)data;  // the stored document decides; the card's copy is only what was shown
    setBusy(true);
    try {
        const clients::DocumentReference ref = database_.collection("users").doc(id);
        Settlement credit = [ref, amount](clients::Transaction& tx) -> QCoro::Task<bool> {
            const cloud::DocumentSnapshot stored = co_await tx.get(ref);
            admin::requireDocument(stored);
            ShownRequest::deposit(amount).check(stored.data, "approving");
            const double balance = numberOrZero(stored.data, "walletBalance");
            cloud::Map change;
            change.set("walletBalance", cloud::Value(admin::settledBalance(balance, amount)));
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

QCoro::Task<> AdminDashboard::_rejectDeposit(std::string id, double amount) {
    setBusy(true);
    try {
        Settlement reject = clearing(database_.collection("users").doc(id), ShownRequest::deposit(amount), cloud::Value(0.0));
        co_await guard(database_.runTransaction<bool>(std::move(reject)));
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
        const clients::DocumentReference recordRef =
            database_.collection("transactions").doc(cloud::randomAlphanumeric(cloud::kDocumentIdLength));
        const std::optional<clients::User> admin = auth_.currentUser();
        const TransactionRecord record =
            TransactionRecord::approvedWithdrawal(id, data, amount, admin ? std::optional<std::string>(admin->uid) : std::nullopt);
        // The UPI ID the administrator pays to is part of the request that was shown.
        const ShownRequest shown = ShownRequest::withdrawal(data, amount);
        Settlement debit = [ref, recordRef, record, shown](clients::Transaction& tx) -> QCoro::Task<bool> {
            const cloud::DocumentSnapshot stored = co_await tx.get(ref);
            admin::requireDocument(stored);
            shown.check(stored.data, "approving");
            const double balance = numberOrZero(stored.data, "walletBalance");
            double next = 0.0;
            try {
                next = admin::settledBalance(balance, -shown.amount);
            } catch (const InsufficientBalance&) {
                throw Refused("Insufficient balance for withdrawal: the balance is now ₹" + fw::Format::fixed(balance, 2).toStdString() +
                              ".");
            }
            cloud::Map change;
            change.set("walletBalance", cloud::Value(next));
            change.set("withdrawalRequest", cloud::Value(0));
            tx.update(ref, std::move(change));
            tx.set(recordRef, record.toJson());
            co_return true;
        };
        co_await guard(database_.runTransaction<bool>(std::move(debit)));
        showMessage(QStringLiteral("Withdrawal of ₹") + fw::Format::fixed(amount, 2) + QStringLiteral(" approved"), c::green);
        co_await guard(_refreshData());
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Error approving withdrawal: %s", e.what());
        showMessage(QStringLiteral("Error: ") + errorText(e), c::red);
    }
    setBusy(false);
}

QCoro::Task<> AdminDashboard::_rejectWithdrawal(std::string id, cloud::Map data, double amount) {
    setBusy(true);
    try {
        Settlement reject = clearing(database_.collection("users").doc(id), ShownRequest::withdrawal(data, amount), cloud::Value(0));
        co_await guard(database_.runTransaction<bool>(std::move(reject)));
        showMessage("Withdrawal request rejected", c::amber);
        co_await guard(_refreshData());
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Error rejecting withdrawal: %s", e.what());
        showMessage(QStringLiteral("Error: ") + errorText(e), c::red);
    }
    setBusy(false);
}

}  // namespace app
