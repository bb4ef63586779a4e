// The dashboard's users page: role changes and the balance dialog.

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "admin/admin_dashboard.h"
#include "admin/admin_widgets.h"
#include "admin/settlement.h"
#include "admin/users_tab.h"
#include "colors.h"
#include "database_client.h"
#include "dialog_layer.h"
#include "format.h"
#include "models/user_model.h"
#include "models/wallet_balance.h"
#include "widgets/isolated_text.h"

namespace app {
namespace {

namespace c = fw::colors;
using admin::Scheme;

// A decimal number: optional sign, digits, optional fraction and exponent. Anything
// else reads as 0.
double readAmount(const QString& text) {
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch()) return 0.0;
    return trimmed.toDouble();
}

// Holds what Confirm accepted. It is shared through a shared_ptr between the click handler and the
// coroutine awaiting the dialog, so it outlives either one.
struct Adjustment {
    double amount = 0.0;
    bool adding = true;
};

}  // namespace

admin::UsersTab* AdminDashboard::_buildUserManagementTab() {
    return new admin::UsersTab([this](const admin::UserRow& r) { _toggleAdminStatus(r.id, r.isAdmin); },
                               [this](const admin::UserRow& r) { _showAdjustBalanceDialog(r.id, r.name, r.balance); });
}

// isAdmin is the state the row showed, so the role written is its opposite. This is a plain update
// rather than a transaction, and it writes userRole whatever the stored role now is.
QCoro::Task<> AdminDashboard::_toggleAdminStatus(std::string id, bool isAdmin) {
    setBusy(true);
    const char* role = isAdmin ? "user" : "admin";
    try {
        const clients::DocumentReference ref = database_.collection("users").doc(id);
        cloud::Map change;
        change.set("userRole", cloud::Value(role));
        co_await guard(ref.update(std::move(change)));
        showMessage(QStringLiteral("User role updated to %1 successfully").arg(QString::fromLatin1(role)), c::green);
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("Error updating user role: ") + QString::fromUtf8(e.what()), c::red);
    }
    setBusy(false);
}

// balance is only displayed; adjustBalance reads the stored balance. Only a Confirm with a valid
// amount closes the dialog with a value. When the layer yields no answer, the coroutine ends
// without writing anything.
QCoro::Task<> AdminDashboard::_showAdjustBalanceDialog(std::string id, QString name, double balance) {
    auto* box = admin::named(new admin::Surface([](const Scheme& s) { return s.dialog; }, 16), "adjustBalanceDialog");
    box->setFixedWidth(420);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 16, 12);
    column->setSpacing(14);
    auto* title = admin::named(
        new admin::Text(QStringLiteral("Adjust Balance for ") + isolated(name), 20, QFont::Bold, [](const Scheme& s) { return s.text; }),
        "adjustBalanceTitle");
    // One line inside the dialog: a long name is cut with "…".
    title->setElided(true);
    column->addWidget(title);
    column->addWidget(admin::named(new admin::Text(QStringLiteral("Current Balance: ₹") + fw::Format::fixed(balance, 2), 14, QFont::Normal,
                                                   [](const Scheme& s) { return s.text; }),
                                   "currentBalanceLabel"));

    auto* choices = new QHBoxLayout;
    choices->setSpacing(10);
    auto* add = admin::named(new admin::ChoiceChip("Add Funds", c::green), "addFundsChip");
    auto* remove = admin::named(new admin::ChoiceChip("Remove Funds", c::red), "removeFundsChip");
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    group->addButton(add);
    group->addButton(remove);
    // Add starts checked, so adding is the default direction, and the exclusive group keeps
    // exactly one of the two chips checked.
    add->setChecked(true);
    choices->addWidget(add);
    choices->addWidget(remove);
    choices->addStretch();
    column->addLayout(choices);

    column->addWidget(new admin::Text("Amount", 12, QFont::Medium, [](const Scheme& s) { return s.subtleText; }));
    auto* fieldBox = new admin::Surface([](const Scheme& s) { return s.field; }, 8);
    fieldBox->setBorder([](const Scheme& s) { return s.subtleText; }, 1);
    auto* fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(12, 4, 12, 4);
    fieldRow->setSpacing(4);
    fieldRow->addWidget(new admin::Text(QStringLiteral("₹"), 16, QFont::Medium, [](const Scheme& s) { return s.text; }));
    auto* field = admin::named(new QLineEdit, "amountField");
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setMinimumHeight(36);
    // The field's stylesheet takes the text colour from the scheme once, when the dialog is built.
    const Scheme& scheme = Scheme::of(_isDarkMode);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; font-size: 16px; }")
                             .arg(scheme.text.name(QColor::HexArgb)));
    fieldRow->addWidget(field, 1);
    column->addWidget(fieldBox);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = admin::named(new admin::TextButton("Cancel", admin::fixed(c::blue)), "cancelAdjustButton");
    auto* confirm = admin::named(new admin::TextButton("Adjust Balance", admin::fixed(c::green), true), "confirmAdjustButton");
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);
    admin::applyScheme(box, scheme);

    // Only Remove's toggle is connected. Because the group is exclusive, checking Add toggles
    // Remove off, and that turns the button green again.
    connect(remove, &QPushButton::toggled, confirm,
            [confirm](bool removing) { confirm->setColour(admin::fixed(removing ? c::red : c::green)); });

    fw::DialogLayer* layer = fw::DialogLayer::of(this);
    auto chosen = std::make_shared<Adjustment>();
    connect(cancel, &QPushButton::clicked, box, [layer, box] { layer->close(box); });
    // An invalid amount shows a message and leaves the dialog open. "0", "-5" (read as -5) and
    // "abc" (read as 0) all fail the amount > 0 test.
    connect(confirm, &QPushButton::clicked, this, [this, layer, box, field, add, chosen] {
        const double amount = readAmount(field->text());
        if (!std::isfinite(amount) || !(amount > 0)) {
            showMessage("Please enter a valid amount");
            return;
        }
        chosen->amount = amount;
        chosen->adding = add->isChecked();
        layer->close(box, QVariant(true));
    });
    field->setFocus();

    const std::optional<QVariant> answer = co_await guard(layer->show(box, true));
    if (!answer) co_return;
    co_await guard(adjustBalance(id, chosen->amount, chosen->adding));
}

// A result below zero makes the transaction return false instead of throwing. That lets the
// handler tell this refusal apart from real errors, which reach the catch.
QCoro::Task<> AdminDashboard::adjustBalance(std::string id, double amount, bool adding) {
    setBusy(true);
    try {
        const clients::DocumentReference ref = database_.collection("users").doc(id);
        // Applied to the stored balance, so a change made since the card was drawn is kept.
        std::function<QCoro::Task<bool>(clients::Transaction&)> change = [ref, amount,
                                                                          adding](clients::Transaction& tx) -> QCoro::Task<bool> {
            const cloud::DocumentSnapshot stored = co_await tx.get(ref);
            admin::requireDocument(stored);
            double next = 0.0;
            try {
                // Stored 30 with 50 removed: settledBalance throws InsufficientBalance, the
                // transaction returns false, and nothing is written.
                next = admin::settledBalance(numberOrZero(stored.data, "walletBalance"), adding ? amount : -amount);
            } catch (const InsufficientBalance&) {
                co_return false;
            }
            // The dialog refuses any result below zero, also funds added to a balance
            // that stays below it.
            if (next < 0) co_return false;
            cloud::Map write;
            write.set("walletBalance", cloud::Value(next));
            tx.update(ref, std::move(write));
            co_return true;
        };
        // A missing document or a balance too large to store arrives here as an exception and is
        // shown with the error prefix.
        const bool written = co_await guard(database_.runTransaction<bool>(std::move(change)));
        if (!written) {
            showMessage("Cannot reduce balance below zero", c::red);
        } else {
            showMessage(QStringLiteral("₹") + fw::Format::shortest(amount) +
                            (adding ? QStringLiteral(" added to user's balance") : QStringLiteral(" deducted from user's balance")),
                        c::green);
            // The figures follow behind the tabs, which come back as soon as the write has ended.
            _loadDashboardStats(false);
        }
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("Error adjusting balance: ") + QString::fromUtf8(e.what()), c::red);
    }
    setBusy(false);
}

}  // namespace app
