// The wallet tab: what it shows from the player's document, the order of its list, the
// withdrawal request with its checks, and where its quick actions lead.

#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <limits>

#include "app_test.h"
#include "home/game_list_screen.h"
#include "home/home_screen.h"
#include "money/deposit/deposit_page.h"
#include "money/wallet/wallet_screen.h"
#include "money/wallet/wallet_transactions.h"
#include "widgets/busy_button.h"

using app::WalletEntriesModel;
using cloud::Array;
using cloud::Map;
using cloud::Value;

namespace {

// Builds one gameHistory entry. The gameId is always "g". The timestamp is stored as text with no
// zone; the list's "1 Mar" and "2 Mar" dates are read from it.
Value game(const char* type, bool win, double bet, double result, const char* when) {
    return Value(Map{{"gameId", Value("g")},
                     {"gameType", Value(type)},
                     {"betAmount", Value(bet)},
                     {"resultAmount", Value(result)},
                     {"timestamp", Value(when)},
                     {"isWin", Value(win)}});
}

// Formats today the way the list dates a pending request: the day without a leading zero, then a
// three-letter month, so 5 January gives "5 Jan". QDate::month() runs from 1 to 12, hence the
// minus one.
QString today() {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = QDate::currentDate();
    return QString::number(d.day()) + " " + months[d.month() - 1];
}

// One list row as the model reports it through WalletEntriesModel's roles. The defaulted == lets
// whole vectors of rows be compared in one EXPECT_EQ, and << prints a failing row as "title | date
// | amount | status".
struct Row {
    QString title, date, amount, status;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Row& r) {
        return os << r.title.toStdString() << " | " << r.date.toStdString() << " | " << r.amount.toStdString() << " | "
                  << r.status.toStdString();
    }
};

class WalletTest : public AppTest {
protected:
    // Filled by createPlayerWith; stored() reads this player's document back from the store.
    app::UserModel player;

    // The player's document gets `data` on top of the registration's.
    void createPlayerWith(Map data) {
        player = createPlayer();
        // The update merges `data` into the registered document, so a key left out keeps the value
        // registration gave it.
        runTask(clients::Database::instance().collection("users").doc(player.userId).update(std::move(data)));
    }
    // The tab inside a page of its own, the way the home shell holds it.
    app::WalletScreen* openWallet(bool waitForLoad = true) {
        // The wallet has no page of its own, so it is put into a bare margin-free page before the
        // navigator can show it.
        auto* page = new fw::Page;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* wallet = new app::WalletScreen;
        layout->addWidget(wallet);
        show(page);
        // With waitForLoad false the caller sees the tab before its read ends, which is how the
        // unreadable-document test finds the spinner still up.
        if (waitForLoad) settleUntil([&] { return loaded(); });
        return wallet;
    }
    bool loaded() {
        auto* content = find<QWidget>("walletContent");
        return content && content->isVisible();
    }
    // Reads the model behind transactionsList directly, so order and texts are checked without
    // depending on how the delegate paints them.
    std::vector<Row> rows() {
        const QAbstractItemModel* m = find<QListView>("transactionsList")->model();
        std::vector<Row> out;
        for (int i = 0; i < m->rowCount(); ++i) {
            const QModelIndex at = m->index(i, 0);
            out.push_back({at.data(WalletEntriesModel::TitleRole).toString(), at.data(WalletEntriesModel::DateRole).toString(),
                           at.data(WalletEntriesModel::AmountTextRole).toString(), at.data(WalletEntriesModel::StatusRole).toString()});
        }
        return out;
    }
    QString text(const char* name) { return find<QLabel>(name)->text(); }
    app::BusyButton* withdraw() { return find<app::BusyButton>("withdrawButton"); }

    // Fills the form (nullopt leaves a field as it is), presses WITHDRAW and waits for its end.
    QString requestWithdrawal(std::optional<QString> amount, std::optional<QString> upi) {
        // Clearing first makes the wait below end on this press's bar, not on one left by an
        // earlier case.
        clearBars();
        if (amount) type(find<QLineEdit>("withdrawAmountField"), *amount);
        if (upi) type(find<QLineEdit>("upiField"), *upi);
        click(withdraw());
        // Both conditions are needed: the BusyButton stays disabled while the request runs, so a
        // bar alone may appear before the work has ended.
        settleUntil([&] { return !messageBarText().isEmpty() && withdraw()->isEnabled(); });
        return messageBarText();
    }
    // Gives nullopt only when the key is absent; a key present with a null value comes back as a
    // null Value.
    std::optional<Value> stored(const char* key) {
        const auto doc = storedDoc("users", player.userId);
        const Value* v = doc.field(key);
        return v ? std::optional<Value>(*v) : std::nullopt;
    }
};

TEST_F(WalletTest, ShowsTheBalanceRequestsAndGamesFromTheDocument) {
    // walletBalance is an integer and withdrawalRequest a double; both must show with two
    // decimals. Pending requests come first, dated today; games follow newest first. A win shows
    // resultAmount (150), a loss shows betAmount (100).
    createPlayerWith({{"walletBalance", Value(1000)},
                      {"depositRequest", Value(500)},
                      {"withdrawalRequest", Value(200.0)},
                      {"gameHistory", Value(Array{game("WinGo", false, 100, 0, "2025-03-01T14:05:09.123"),
                                                  game("aviator", true, 50, 150, "2025-03-02T09:00:00.000")})}});
    openWallet();
    EXPECT_EQ(text("walletBalance"), "₹1000.00");
    EXPECT_EQ(text("depositStatus"), "Pending approval");
    EXPECT_EQ(text("availableLabel"), "Available: ₹1000.00");
    EXPECT_EQ(rows(), (std::vector<Row>{
                          {"Deposit", today(), "+₹500.00", "pending"},
                          {"Withdrawal", today(), "-₹200.00", "pending"},
                          {"Win - aviator", "2 Mar", "+₹150.00", "completed"},  // the gross payout
                          {"Loss - WinGo", "1 Mar", "-₹100.00", "completed"},   // the stake
                      }));
    EXPECT_TRUE(find<QListView>("transactionsList")->isVisible());
}

TEST_F(WalletTest, APlayerWithNothingYetSeesAnEmptyList) {
    // A withdrawalRequest of 0 gives no row, and with no depositRequest at all the status reads
    // "No pending deposits".
    createPlayerWith({{"withdrawalRequest", Value(0)}});
    openWallet();
    EXPECT_EQ(text("walletBalance"), "₹0.00");
    EXPECT_EQ(text("depositStatus"), "No pending deposits");
    EXPECT_TRUE(find<QWidget>("noTransactions")->isVisible());
    EXPECT_TRUE(rows().empty());
}

TEST_F(WalletTest, ListsNewestFirstAcrossTheTurnOfTheYear) {
    // Stored oldest first, as the games append; one entry out of place.
    createPlayerWith(
        {{"depositRequest", Value(10.0)},
         {"gameHistory",
          Value(Array{game("WinGo", false, 1, 0, "2024-12-31T23:59:00.000"), game("WinGo", false, 2, 0, "2025-12-20T10:00:00.000"),
                      game("WinGo", false, 3, 0, "2026-01-05T10:00:00.000"), game("WinGo", false, 4, 0, "2025-03-01T10:00:00.000")})}});
    openWallet();
    std::vector<QString> order;
    for (const Row& r : rows()) order.push_back(r.amount);
    // Sorting uses the whole timestamp, not day and month. The order is deposit, then 2026-01-05
    // (-3), 2025-12-20 (-2), 2025-03-01 (-4) and 2024-12-31 (-1), although storage put 2025-03-01
    // last.
    EXPECT_EQ(order, (std::vector<QString>{"+₹10.00", "-₹3.00", "-₹2.00", "-₹4.00", "-₹1.00"}));
    EXPECT_EQ(rows()[1].date, "5 Jan");
    EXPECT_EQ(rows()[2].date, "20 Dec");  // December 2025 below January 2026
}

TEST_F(WalletTest, ChecksAWithdrawalInOrderAndWritesNothingWhenRefused) {
    createPlayerWith({{"walletBalance", Value(1000.0)}});
    openWallet();
    // The cases fix the order of the checks. First comes a parseable positive amount, then the
    // stored balance, then a non-empty UPI ID. "5000" with a blank UPI ID therefore gets the
    // balance message, and 1000.01 is refused against a balance of 1000.
    const struct {
        const char *amount, *upi, *message;
    } cases[] = {
        {"", "", "Please enter a valid withdrawal amount"},
        {"1.2.3", "a@upi", "Please enter a valid withdrawal amount"},
        {".", "a@upi", "Please enter a valid withdrawal amount"},
        {"0", "a@upi", "Please enter a valid withdrawal amount"},
        {"5000", "", "Withdrawal amount exceeds available balance"},  // the balance is checked before the UPI ID
        {"1000.01", "a@upi", "Withdrawal amount exceeds available balance"},
        {"50", "", "Please provide a UPI ID for withdrawal"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(requestWithdrawal(c.amount, c.upi), c.message) << c.amount << " / " << c.upi;
        EXPECT_EQ(fw::MessageBarHost::of(window.get())->current()->options().background, fw::colors::red);
    }
    // Seven refusals in a row leave the registration's values as they were.
    EXPECT_EQ(stored("withdrawalRequest")->asNumber(), 0.0);
    EXPECT_TRUE(stored("upiId")->isNull());

    // The field's input filter drops letters and the minus sign but still lets a second point
    // through, as the "1.2.3" case above shows.
    type(find<QLineEdit>("withdrawAmountField"), "12a.5-");
    EXPECT_EQ(find<QLineEdit>("withdrawAmountField")->text(), "12.5");  // only digits and points get in
}

TEST_F(WalletTest, AnAcceptedRequestWritesTheAmountAndUpiThenReadsAgain) {
    createPlayerWith({{"walletBalance", Value(1000.0)}, {"upiId", Value("old@upi")}});
    openWallet();
    EXPECT_EQ(find<QLineEdit>("upiField")->text(), "old@upi");

    // Asking for exactly the balance is accepted, and a UPI ID of spaces counts as given and is
    // stored unchanged. Only the request is written; the balance stays at 1000 until an
    // administrator approves.
    EXPECT_EQ(requestWithdrawal("1000", "   "), "Withdrawal request submitted successfully");  // all of it, blank UPI ID
    const auto bar = fw::MessageBarHost::of(window.get())->current()->options();
    EXPECT_EQ(bar.background, fw::colors::green);
    EXPECT_EQ(bar.duration, std::chrono::seconds(4));
    EXPECT_TRUE(stored("withdrawalRequest")->isDouble());
    EXPECT_EQ(stored("withdrawalRequest")->asDouble(), 1000.0);
    EXPECT_EQ(stored("upiId")->asText(), "   ");
    EXPECT_EQ(stored("walletBalance")->asNumber(), 1000.0);

    // The page reads the document again after a success, so the new pending row appears only once
    // that read ends.
    settleUntil([&] { return !rows().empty(); });
    EXPECT_EQ(rows(), (std::vector<Row>{{"Withdrawal", today(), "-₹1000.00", "pending"}}));
    EXPECT_EQ(text("walletBalance"), "₹1000.00");
    EXPECT_EQ(withdraw()->text(), "WITHDRAW");
}

TEST_F(WalletTest, ThePendingRequestIsTheAmountUntilThePlayerTypes) {
    // The upi field is prefilled from upiId. The amount field starts empty, and an empty field
    // falls back to the stored withdrawalRequest of 300.
    createPlayerWith({{"walletBalance", Value(500.0)}, {"withdrawalRequest", Value(300)}, {"upiId", Value("me@upi")}});
    openWallet();
    EXPECT_EQ(find<QLineEdit>("withdrawAmountField")->text(), "");
    EXPECT_EQ(requestWithdrawal(std::nullopt, std::nullopt), "Withdrawal request submitted successfully");
    EXPECT_EQ(stored("withdrawalRequest")->asNumber(), 300.0);
    EXPECT_EQ(stored("upiId")->asText(), "me@upi");
}

// Max sets the requested amount to the balance (750.5) while the field still shows "20"; the next
// request then uses 750.5.
TEST_F(WalletTest, TheMaxButtonAsksForTheWholeBalanceWithoutTouchingTheField) {
    createPlayerWith({{"walletBalance", Value(750.5)}});
    openWallet();
    type(find<QLineEdit>("withdrawAmountField"), "20");
    click(find<QAbstractButton>("maxButton"));
    EXPECT_EQ(find<QLineEdit>("withdrawAmountField")->text(), "20");
    EXPECT_EQ(requestWithdrawal(std::nullopt, "a@upi"), "Withdrawal request submitted successfully");
    EXPECT_EQ(stored("withdrawalRequest")->asNumber(), 750.5);
}

// An infinite pending request and an infinite balance under Max are both refused as invalid
// amounts before anything is written.
TEST_F(WalletTest, AStoredAmountThatIsNotFiniteIsNeverRequested) {
    // Written by something else: the max button and the pending request take it from the document.
    createPlayerWith({{"walletBalance", Value(std::numeric_limits<double>::infinity())},
                      {"withdrawalRequest", Value(std::numeric_limits<double>::infinity())}});
    openWallet();
    EXPECT_EQ(requestWithdrawal(std::nullopt, "a@upi"), "Please enter a valid withdrawal amount");  // the pending request
    click(find<QAbstractButton>("maxButton"));
    EXPECT_EQ(requestWithdrawal(std::nullopt, "a@upi"), "Please enter a valid withdrawal amount");
    EXPECT_TRUE(stored("upiId")->isNull());  // nothing written
}

// The balance check reads the store at request time. The page read 500, but 300 is refused against
// the stored 100, and exactly 100 then goes through.
TEST_F(WalletTest, AWithdrawalAboveTheStoredBalanceIsRefusedThoughThePageReadMore) {
    createPlayerWith({{"walletBalance", Value(500.0)}});
    openWallet();
    // A game or an approval lowers the stored balance after the page has read it.
    runTask(clients::Database::instance().collection("users").doc(player.userId).update(Map{{"walletBalance", Value(100.0)}}));
    EXPECT_EQ(requestWithdrawal("300", "a@upi"), "Withdrawal amount exceeds available balance");
    EXPECT_EQ(stored("withdrawalRequest")->asNumber(), 0.0);
    EXPECT_TRUE(stored("upiId")->isNull());
    EXPECT_EQ(requestWithdrawal("100", "a@upi"), "Withdrawal request submitted successfully");  // all that is stored
    EXPECT_EQ(stored("withdrawalRequest")->asNumber(), 100.0);
}

// Signed out, the press ends quietly: the button comes back with its label, no bar is shown and no
// field is written.
TEST_F(WalletTest, WithNobodySignedInTheButtonComesBackAndNothingIsWritten) {
    createPlayerWith({{"walletBalance", Value(100.0)}});
    openWallet();
    signOut();
    clearBars();
    type(find<QLineEdit>("withdrawAmountField"), "50");
    type(find<QLineEdit>("upiField"), "a@upi");
    click(withdraw());
    settle();
    EXPECT_TRUE(withdraw()->isEnabled());
    EXPECT_EQ(withdraw()->text(), "WITHDRAW");
    EXPECT_EQ(messageBarText(), "");
    EXPECT_EQ(stored("withdrawalRequest")->asNumber(), 0.0);
}

// With the document removed the update fails; the error bar appears, and the document is not
// created again.
TEST_F(WalletTest, AFailedWriteIsReportedAndTheButtonComesBack) {
    createPlayerWith({{"walletBalance", Value(100.0)}});
    openWallet();
    runTask(clients::Database::instance().collection("users").doc(player.userId).remove());
    EXPECT_EQ(requestWithdrawal("50", "a@upi"), "Error requesting withdrawal");
    EXPECT_FALSE(storedDoc("users", player.userId).exists);
    EXPECT_EQ(withdraw()->text(), "WITHDRAW");
}

// A text walletBalance makes the read fail. The error is reported, but the spinner is never
// replaced by the content.
TEST_F(WalletTest, AnUnreadableDocumentIsReportedAndTheSpinnerStays) {
    createPlayerWith({{"walletBalance", Value("lots")}});
    openWallet(false);
    settleUntil([&] { return !messageBarText().isEmpty(); });
    EXPECT_TRUE(messageBarText().startsWith("Error fetching user data: ")) << messageBarText().toStdString();
    EXPECT_TRUE(find<QWidget>("walletLoading")->isVisible());
    EXPECT_FALSE(loaded());
}

// The shell is popped while the write is still running. The write still lands at 60, and the extra
// 200 ms gives any late bar time to appear before the check.
TEST_F(WalletTest, AWithdrawalFinishingAfterTheShellClosedShowsNothing) {
    createPlayerWith({{"walletBalance", Value(100.0)}});
    show(new fw::Page);
    openWallet();
    type(find<QLineEdit>("withdrawAmountField"), "60");
    type(find<QLineEdit>("upiField"), "a@upi");
    clearBars();
    click(withdraw());
    navigator->pop();
    settleUntil([&] { return stored("withdrawalRequest")->asNumber() == 60.0; });
    settle(200);
    EXPECT_EQ(stored("withdrawalRequest")->asNumber(), 60.0);
    EXPECT_EQ(messageBarText(), "");
}

// Withdraw only switches to tab 1. Deposit pushes the QR page over the shell (depth 2), while
// Games replaces the shell (depth 1). Each 400 ms advance lets a page transition finish.
TEST_F(WalletTest, QuickActionsOpenTheDepositPageTheFormOrLeaveTheShell) {
    createPlayerWith({});
    openWallet();
    click(find<QAbstractButton>("withdrawAction"));
    EXPECT_EQ(find<QTabBar>("walletTabs")->currentIndex(), 1);
    EXPECT_TRUE(find<QWidget>("withdrawalTab")->isVisible());

    click(find<QAbstractButton>("depositAction"));
    time->advance(std::chrono::milliseconds(400));
    EXPECT_NE(dynamic_cast<app::QRCodeScreen*>(navigator->top()), nullptr);
    EXPECT_EQ(navigator->depth(), 2);
    navigator->pop();
    time->advance(std::chrono::milliseconds(400));

    click(find<QAbstractButton>("gamesAction"));
    time->advance(std::chrono::milliseconds(400));
    EXPECT_NE(dynamic_cast<app::GameListScreen*>(navigator->top()), nullptr);
    EXPECT_EQ(navigator->depth(), 1);  // the shell is gone, not under the game list
}

// Stats replaces the shell with a new HomeScreen rather than returning to the old one, so depth
// stays at 1.
TEST_F(WalletTest, StatsOpensAFreshHomeShellInPlaceOfTheOldOne) {
    createPlayerWith({});
    openWallet();
    auto* shell = navigator->top();
    click(find<QAbstractButton>("statsAction"));
    time->advance(std::chrono::milliseconds(400));
    EXPECT_NE(dynamic_cast<app::HomeScreen*>(navigator->top()), nullptr);
    EXPECT_NE(navigator->top(), shell);
    EXPECT_EQ(navigator->depth(), 1);
    settle(300);  // the new shell's own read ends before the store goes away
}

}  // namespace
