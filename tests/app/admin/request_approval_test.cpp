// The dashboard's Deposits and Withdrawals tabs: which players are listed, what a
// card shows, and what each of the four handlers stores and says, including the
// approvals that must refuse because the stored document moved on after the card
// was drawn.

#include <QAbstractButton>
#include <QTest>

#include <cstring>
#include <QScrollBar>
#include <QStackedWidget>

#include "admin/admin_dashboard.h"
#include "admin/admin_widgets.h"
#include "admin/settlement.h"
#include "app_test.h"
#include "colors.h"
#include "format.h"
#include "models/wallet_balance.h"
#include "store_backend.h"
#include "widgets/isolated_text.h"

using namespace std::chrono_literals;
using cloud::Map;
using cloud::Value;
using cloud::Write;

namespace {

// The dashboard's writes follow the games' balance rule, refusing in their own words.
TEST(DashboardBalance, FollowsTheBalanceRule) {
    // A credit simply adds, so 100 plus 50 gives 150. A debit down to exactly zero, 500 minus 500,
    // is allowed, so only a result below zero counts as short.
    EXPECT_EQ(app::admin::settledBalance(100.0, 50.0), 150.0);
    EXPECT_EQ(app::admin::settledBalance(500.0, -500.0), 0.0);
    EXPECT_EQ(app::admin::settledBalance(-50.0, 20.0), -30.0);  // a credit lands whatever the balance
    // 499.99 minus 500 would leave -0.01, so the debit is refused with app::InsufficientBalance,
    // the same exception type the games' balance rule throws.
    EXPECT_THROW(app::admin::settledBalance(499.99, -500.0), app::InsufficientBalance);
    // The sum here would overflow to negative infinity, yet the expected exception is
    // InsufficientBalance. So the shortfall check runs before the finiteness check.
    EXPECT_THROW(app::admin::settledBalance(-1.7e308, -1.7e308), app::InsufficientBalance);  // short before it is too large
    // Each pair gives a result that is not finite. 1.7e308 doubled passes the largest double and
    // becomes infinity, and a NaN operand on either side gives NaN. All three must throw
    // app::admin::Refused.
    for (const auto& [balance, delta] : {std::pair{1.7e308, 1.7e308}, std::pair{100.0, std::nan("")}, std::pair{std::nan(""), 5.0}}) {
        try {
            app::admin::settledBalance(balance, delta);
            // Reached only when no exception was thrown. ADD_FAILURE records the pair without
            // leaving the loop, so the remaining pairs are still checked.
            ADD_FAILURE() << balance << " + " << delta;
        } catch (const app::admin::Refused& e) {
            // All three non-finite cases share one message, whichever operand caused them.
            EXPECT_STREQ(e.what(), "The new balance would be too large to store.");
        }
    }
}

// Each test seeds players with storeDoc and opens the dashboard on one tab. Tests may also commit
// through `other` to change the store behind cards that are already drawn, and then check what the
// handlers store and which bars they show.
class RequestApprovalTest : public AppTest {
protected:
    // Every single press in these tests goes through deliberateClick. The double-click test calls
    // AppTest::click and clickAt directly instead.
    void click(QAbstractButton* button) { deliberateClick(button); }
    // A reference to AppTest's shownBars, not a copy. Tests clear it before a press, so
    // lastBarColour and bars[0] see only the bars of that press.
    std::vector<ShownBar>& bars = shownBars;
    // Another writer on the same store, as a game in another process would be. Its
    // commits reach the page only through the live query, later.
    std::unique_ptr<cloud::StoreBackend> other;
    // Set by open. press, pressChangeRelease and the busy checks read its isLoading, so a test
    // must call open before any of them.
    app::AdminDashboard* dashboard = nullptr;

    // If the base SetUp skipped the test, this returns before the second store is opened or the
    // administrator is created.
    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped()) return;
        // A second handle on the store, through which writes bypass the dashboard's own client.
        other = cloud::openStore(elsewhereLocation());
        // Kept so that a withdrawal record's approvedBy can be compared with this uid.
        admin = createAdministrator();
    }
    void TearDown() override {
        // The second handle is closed before the base class tears down its own state.
        other.reset();
        AppTest::TearDown();
    }

    clients::User admin;

    // Commits a single write at once. A card drawn earlier keeps its old values until the
    // dashboard's live query delivers the change.
    void behindTheCards(Write write) { other->database().commit({std::move(write)}); }

    // Writes the users document straight into the store, usually before the dashboard is opened.
    void player(const std::string& id, Map data) { storeDoc("users", id, std::move(data)); }

    // Shows a fresh dashboard, waits for its first load to end, then switches to the named tab.
    // Tests that open more than once replace and delete the previous dashboard first.
    void open(const char* tab) {
        dashboard = show(new app::AdminDashboard);
        // An ASSERT in a void helper only returns from the helper, so callers go on even if the
        // load never ended.
        ASSERT_TRUE(settleUntil([this] { return !dashboard->isLoading(); }));
        click(find<QAbstractButton>(tab));
        settle();
    }

    // Searches the whole window by object name, so it returns null once a card has left its list.
    QWidget* card(const std::string& name) { return window->findChild<QWidget*>(QString::fromStdString(name)); }
    // Existing is not enough: the card must also be visible.
    bool shown(const std::string& name) { return card(name) && card(name)->isVisible(); }
    // Waits for the card, scrolling the shown list to it: only the cards in view exist.
    bool waitForCard(const std::string& name) {
        // On each settle pass, every visible list is swept from the top in steps of 100 scroll
        // units up to its maximum, stopping as soon as the card is shown. Lists of hidden tabs are
        // skipped.
        return settleUntil([&] {
            for (auto* list : window->findChildren<app::admin::CardList*>()) {
                if (!list->isVisible()) continue;
                QScrollBar* bar = list->verticalScrollBar();
                for (int at = 0; !shown(name) && at <= bar->maximum(); at += 100) bar->setValue(at);
            }
            return shown(name);
        });
    }
    // These helpers dereference their lookup without a check, so the named child must exist on the
    // card.
    static QString text(QWidget* card, const char* name) { return card->findChild<QLabel*>(name)->text(); }
    static app::admin::StatChip* chip(QWidget* card, const char* name) { return card->findChild<app::admin::StatChip*>(name); }
    static QAbstractButton* button(QWidget* card, const char* name) { return card->findChild<QAbstractButton*>(name); }

    // Presses a card's button and waits for the handler to end.
    void press(QWidget* card, const char* name) {
        click(button(card, name));
        // Checked straight after the click, so a click that was ignored fails here instead of
        // slipping through the wait below.
        ASSERT_TRUE(dashboard->isLoading());  // the busy view replaces the tabs at once
        ASSERT_TRUE(settleUntil([this] { return !dashboard->isLoading(); }));
    }
    // Presses a card's button, lets the store change behind it until the list has
    // delivered (`delivered`), and only then releases the same button; waits for the
    // handler, if one started.
    void pressChangeRelease(QAbstractButton* pressed, Write behind, const std::function<bool()>& delivered) {
        time->advance(doubleClickInterval() + 1ms);  // the card has stood still, as before a person's press
        // Only the press. In Qt a button emits clicked on release, so the handler cannot start
        // until after the store has changed.
        QTest::mousePress(pressed, Qt::LeftButton);
        // The write goes through the second handle. The button stays down until `delivered`
        // reports that the card has been redrawn with the new values.
        behindTheCards(std::move(behind));
        ASSERT_TRUE(settleUntil(delivered));
        // The release fires clicked. Callers then check that the handler used the values the card
        // held at the press, not those it shows now.
        QTest::mouseRelease(pressed, Qt::LeftButton);
        ASSERT_TRUE(settleUntil([this] { return !dashboard->isLoading(); }));
    }
    // The card a widget of it belongs to, by its object name.
    static QString cardOf(QWidget* w) {
        while (w && !w->objectName().contains("Card_")) w = w->parentWidget();
        // Climbs through the parents until an object name containing Card_ is found. Returns an
        // empty QString when no ancestor matches.
        return w ? w->objectName() : QString();
    }
    QColor lastBarColour() {
        // Pending bars are flushed with showAllBars before the newest one is read. An invalid
        // QColor stands for no bar, and it never equals a named colour.
        showAllBars();
        return bars.empty() ? QColor() : bars.back().background;
    }

    // Reads the whole transactions collection through the dashboard's client, not through the
    // second handle.
    std::vector<cloud::DocumentSnapshot> records() { return runTask(clients::Database::instance().collection("transactions").get()).docs; }
};

// Builds a gameHistory of two entries whose totals differ. The first carries 99 wins and 99
// losses, the last carries `wins` and `losses`, so a card showing the arguments proves it reads
// the last entry.
Value history(std::int64_t wins, std::int64_t losses) {
    Map entry{{"gameId", Value("g1")},
              {"gameType", Value("WinGo")},
              {"betAmount", Value(10.0)},
              {"resultAmount", Value(0.0)},
              {"timestamp", Value("2025-03-01T14:05:09.123")},
              {"isWin", Value(false)},
              {"totalWins", Value(wins)},
              {"totalLosses", Value(losses)}};
    return Value(cloud::Array{Value(Map{{"gameId", Value("g0")},
                                        {"gameType", Value("WinGo")},
                                        {"betAmount", Value(1.0)},
                                        {"resultAmount", Value(0.0)},
                                        {"timestamp", Value("2025-03-01T10:00:00.000")},
                                        {"totalWins", Value(99)},
                                        {"totalLosses", Value(99)}}),
                              Value(entry)});
}

// ---- Deposits ----

TEST_F(RequestApprovalTest, DepositsTabListsEveryPositiveRequestWhateverItsNumberKind) {
    // Both numbers are integers here, so integer amounts must be formatted as currency too: the
    // request 300 shows as ₹300.00 and the balance 120 as ₹120.00.
    player("intRequest1",
           {{"username", Value("Ravi")}, {"walletBalance", Value(120)}, {"depositRequest", Value(300)}, {"gameHistory", history(7, 3)}});
    // No username and an empty history: the card falls back to Unknown Gamer and zero wins and
    // losses.
    player("dbl", {{"depositRequest", Value(99.5)}, {"gameHistory", Value(cloud::Array{})}});
    // A request of zero, as an integer or as a double, must not produce a card. Neither may a
    // missing request.
    player("zeroInt", {{"username", Value("A")}, {"depositRequest", Value(0)}});
    player("zeroDbl", {{"username", Value("B")}, {"depositRequest", Value(0.0)}});
    player("none", {{"username", Value("C")}});
    open("tabDeposits");
    ASSERT_TRUE(waitForCard("depositCard_dbl"));

    QWidget* ravi = card("depositCard_intRequest1");
    ASSERT_NE(ravi, nullptr);
    EXPECT_EQ(text(ravi, "requestName"), app::isolated("Ravi"));
    // The id intRequest1 is cut to its first eight characters, intReque, followed by an ellipsis.
    EXPECT_EQ(text(ravi, "requestSubtitle"), "ID: intReque...");
    EXPECT_EQ(text(ravi, "requestAmount"), "₹300.00");
    EXPECT_EQ(chip(ravi, "balanceChip")->value(), "₹120.00");
    EXPECT_EQ(chip(ravi, "winsChip")->value(), "7");  // the last entry's totals, not an earlier one's
    EXPECT_EQ(chip(ravi, "lossesChip")->value(), "3");
    EXPECT_TRUE(button(ravi, "approveButton")->isEnabled());

    QWidget* anonymous = card("depositCard_dbl");
    EXPECT_EQ(text(anonymous, "requestName"), app::isolated("Unknown Gamer"));
    EXPECT_EQ(text(anonymous, "requestSubtitle"), "ID: dbl...");  // a short id is shown whole
    EXPECT_EQ(text(anonymous, "requestAmount"), "₹99.50");
    EXPECT_EQ(chip(anonymous, "balanceChip")->value(), "₹0.00");
    EXPECT_EQ(chip(anonymous, "winsChip")->value(), "0");
    EXPECT_EQ(chip(anonymous, "lossesChip")->value(), "0");

    // These cards must not exist at all; being hidden is not enough.
    for (const char* absent : {"depositCard_zeroInt", "depositCard_zeroDbl", "depositCard_none"})
        EXPECT_EQ(card(absent), nullptr) << absent;
}

// The balance comes in three kinds: absent, integer and double. In every case the new balance and
// the cleared request must both be stored as doubles.
TEST_F(RequestApprovalTest, ApprovingADepositCreditsTheStoredBalanceAndClearsTheRequestWithADouble) {
    struct Case {
        const char* id;
        Value balance;  // null: no walletBalance key
        Value request;
        double expected;
        // The approval message shows one decimal place (₹250.0), while the card shows two.
        const char* message;
    };
    // A missing balance counts as zero, so 0 plus 250 gives 250. An integer balance gives 100 plus
    // 500, which is 600, and doubles give 0.25 plus 99.5, which is 99.75.
    const Case cases[] = {
        {"missingBalance", Value(), Value(250), 250.0, "Deposit of ₹250.0 approved successfully"},
        {"intBalance", Value(100), Value(500), 600.0, "Deposit of ₹500.0 approved successfully"},
        {"dblBalance", Value(0.25), Value(99.5), 99.75, "Deposit of ₹99.5 approved successfully"},
    };
    for (const Case& c : cases) {
        Map doc{{"username", Value(c.id)}, {"depositRequest", c.request}};
        // A null Value leaves the key out, so the first case has no walletBalance at all.
        if (!c.balance.isNull()) doc.set("walletBalance", c.balance);
        player(c.id, doc);
    }
    open("tabDeposits");
    // The cases run in turn on one dashboard, and each approval removes its card before the next
    // case scrolls to its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string name = std::string("depositCard_") + c.id;
        ASSERT_TRUE(waitForCard(name));
        // Cleared for each case, so each sees only the bar of its own approval.
        bars.clear();
        press(card(name), "approveButton");
        EXPECT_EQ(barTexts(), std::vector<QString>{c.message});
        EXPECT_EQ(lastBarColour(), fw::colors::green);
        // Even the integer balance 100 must be stored as the double 600 after the credit.
        ASSERT_TRUE(stored(c.id, "walletBalance").isDouble());
        EXPECT_DOUBLE_EQ(stored(c.id, "walletBalance").asDouble(), c.expected);
        ASSERT_TRUE(stored(c.id, "depositRequest").isDouble());
        EXPECT_EQ(stored(c.id, "depositRequest").asDouble(), 0.0);
        EXPECT_TRUE(settleUntil([&] { return card(name) == nullptr; }));  // the player leaves the list
    }
}

// A write behind the card raises the stored balance from 100 to 150. The approval adds the request
// to the stored 150, not to the 100 the card shows, and gives 200.
TEST_F(RequestApprovalTest, AGameResultThatLandsAfterTheCardWasDrawnIsKept) {
    player("p", {{"username", Value("P")}, {"walletBalance", Value(100.0)}, {"depositRequest", Value(50.0)}});
    open("tabDeposits");
    ASSERT_TRUE(waitForCard("depositCard_p"));
    behindTheCards(Write::update({"users", "p"}, {{"walletBalance", Value(150.0)}}));
    // Read straight after the commit, before any settling, so the live query has not delivered the
    // change yet.
    EXPECT_EQ(chip(card("depositCard_p"), "balanceChip")->value(), "₹100.00");  // still the old balance
    press(card("depositCard_p"), "approveButton");
    EXPECT_DOUBLE_EQ(stored("p", "walletBalance").asDouble(), 200.0);
}

// The card shows a request of 300, and a write behind it changes the stored request. The approval
// compares the two and writes nothing when they differ.
TEST_F(RequestApprovalTest, ADepositApprovalRefusesARequestThatIsNoLongerTheOneShown) {
    struct Case {
        const char* id;
        Value storedRequest;  // written behind the card showing 300
        const char* message;
        const char* cardAfter;  // the card's amount once the live query caught up; null: gone
    };
    const Case cases[] = {
        {"replaced", Value(400.0), "Error approving deposit: The request is now ₹400.00; review the updated card before approving.",
         "₹400.00"},
        {"settled", Value(0.0), "Error approving deposit: This request has already been settled.", nullptr},
    };
    // Every player starts from the same document; only the write behind the card tells the cases
    // apart.
    for (const Case& c : cases) player(c.id, {{"walletBalance", Value(10.0)}, {"depositRequest", Value(300.0)}});
    open("tabDeposits");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string name = std::string("depositCard_") + c.id;
        ASSERT_TRUE(waitForCard(name));
        // Written after the card was found, so the card still shows 300 when Approve is pressed.
        behindTheCards(Write::update({"users", c.id}, {{"depositRequest", c.storedRequest}}));
        bars.clear();
        press(card(name), "approveButton");
        EXPECT_EQ(barTexts(), std::vector<QString>{c.message});
        EXPECT_EQ(lastBarColour(), fw::colors::red);
        // The balance stays at 10 and the stored request stays as written behind the card, so the
        // refused handler wrote nothing.
        EXPECT_DOUBLE_EQ(stored(c.id, "walletBalance").asDouble(), 10.0);
        EXPECT_TRUE(stored(c.id, "depositRequest") == c.storedRequest);
        // A replaced request redraws its card with the new amount. A settled one, now zero, leaves
        // the list, since only positive requests are listed.
        if (c.cardAfter)
            EXPECT_TRUE(settleUntil([&] { return card(name) && text(card(name), "requestAmount") == c.cardAfter; }));
        else
            EXPECT_TRUE(settleUntil([&] { return card(name) == nullptr; }));
    }
}

// Reject writes the request back as the double 0.0. The balance keeps its integer kind, which
// shows it was not rewritten.
TEST_F(RequestApprovalTest, RejectingADepositOnlyClearsTheRequest) {
    player("p", {{"walletBalance", Value(70)}, {"depositRequest", Value(300)}});
    open("tabDeposits");
    ASSERT_TRUE(waitForCard("depositCard_p"));
    press(card("depositCard_p"), "rejectButton");
    EXPECT_EQ(barTexts(), std::vector<QString>{"Deposit request rejected"});
    EXPECT_EQ(lastBarColour(), fw::colors::orange);
    ASSERT_TRUE(stored("p", "depositRequest").isDouble());
    EXPECT_EQ(stored("p", "depositRequest").asDouble(), 0.0);
    EXPECT_TRUE(stored("p", "walletBalance").isInteger());  // untouched
    EXPECT_TRUE(settleUntil([&] { return card("depositCard_p") == nullptr; }));
}

// For each of the four handlers, the player's document is deleted after the card is drawn. Each
// handler must show its own error text, leave the document absent and add no record.
TEST_F(RequestApprovalTest, ADeletedPlayerMakesEveryHandlerFailWithoutWriting) {
    struct Case {
        const char* tab;
        const char* card;
        const char* button;
        const char* message;
    };
    const Case cases[] = {
        {"tabDeposits", "depositCard_gone", "approveButton", "Error approving deposit: No document to update: users/gone"},
        {"tabDeposits", "depositCard_gone", "rejectButton", "Error rejecting deposit: No document to update: users/gone"},
        {"tabWithdrawals", "withdrawalCard_gone", "approveButton", "Error: No document to update: users/gone"},
        {"tabWithdrawals", "withdrawalCard_gone", "rejectButton", "Error: No document to update: users/gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " " + c.button);
        // Seeded again in every case, because the previous case ended with the document deleted.
        player("gone", {{"walletBalance", Value(900.0)}, {"depositRequest", Value(100.0)}, {"withdrawalRequest", Value(100.0)}});
        open(c.tab);
        ASSERT_TRUE(waitForCard(c.card));
        // The delete is committed behind the card, so the card is still there when its button is
        // pressed.
        behindTheCards(Write::remove({"users", "gone"}));
        bars.clear();
        press(card(c.card), c.button);
        EXPECT_EQ(barTexts(), std::vector<QString>{c.message});
        EXPECT_EQ(lastBarColour(), fw::colors::red);
        EXPECT_FALSE(storedDoc("users", "gone").exists);
        EXPECT_TRUE(records().empty());
        // The dashboard is swapped for an empty page and its deferred deletion is run now. The
        // next open then builds a fresh dashboard, and no old card remains to be found by name.
        navigator->replace(new fw::Page, fw::Transition::none());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// ---- Withdrawals ----

TEST_F(RequestApprovalTest, AWithdrawalCardEnablesApprovalOnlyWhenTheBalanceCoversIt) {
    // The balance equals the request exactly, and the request is the integer 500. Approval is
    // enabled when the balance covers the request, equality included.
    player("equal", {{"username", Value("Eq")},
                     {"walletBalance", Value(500.0)},
                     {"withdrawalRequest", Value(500)},
                     {"upiId", Value("eq@upi")},
                     {"totalWinAmount", Value(1234.5)}});
    // 0.01 short of the request: approval must be disabled while Reject stays usable.
    player("short", {{"walletBalance", Value(499.99)}, {"withdrawalRequest", Value(500.0)}});
    player("zeroInt", {{"withdrawalRequest", Value(0)}});
    player("zeroDbl", {{"withdrawalRequest", Value(0.0)}});
    player("none", {{"username", Value("N")}});
    open("tabWithdrawals");
    ASSERT_TRUE(waitForCard("withdrawalCard_short"));

    QWidget* equal = card("withdrawalCard_equal");
    ASSERT_NE(equal, nullptr);
    EXPECT_EQ(text(equal, "requestName"), app::isolated("Eq"));
    // The UPI ID is wrapped by app::isolated, as the name is.
    EXPECT_EQ(text(equal, "requestSubtitle"), "UPI: " + app::isolated("eq@upi"));
    EXPECT_EQ(text(equal, "requestAmount"), "₹500.00");
    EXPECT_EQ(chip(equal, "balanceChip")->value(), "₹500.00");
    // The balance chip's icon is green when the balance covers the request and red when it falls
    // short.
    EXPECT_EQ(chip(equal, "balanceChip")->icon()->colour(), fw::colors::green);
    EXPECT_EQ(chip(equal, "totalWonChip")->value(), "₹1234.50");
    EXPECT_FALSE(equal->findChild<QWidget*>("insufficientWarning")->isVisible());
    EXPECT_TRUE(button(equal, "approveButton")->isEnabled());

    QWidget* shortOf = card("withdrawalCard_short");
    EXPECT_EQ(text(shortOf, "requestName"), app::isolated("Unknown Gamer"));
    EXPECT_EQ(text(shortOf, "requestSubtitle"), "UPI: " + app::isolated("Not provided"));
    EXPECT_EQ(chip(shortOf, "balanceChip")->icon()->colour(), fw::colors::red);
    EXPECT_TRUE(shortOf->findChild<QWidget*>("insufficientWarning")->isVisible());
    EXPECT_FALSE(button(shortOf, "approveButton")->isEnabled());
    EXPECT_TRUE(button(shortOf, "rejectButton")->isEnabled());

    for (const char* absent : {"withdrawalCard_zeroInt", "withdrawalCard_zeroDbl", "withdrawalCard_none"})
        EXPECT_EQ(card(absent), nullptr) << absent;
}

// Two withdrawals: one that empties the balance, and one with a username and a UPI ID. Both are
// checked for the debit, the cleared request and the record committed with them.
TEST_F(RequestApprovalTest, ApprovingAWithdrawalDebitsClearsAndRecordsItInOneCommit) {
    player("equal", {{"walletBalance", Value(500.0)}, {"withdrawalRequest", Value(500)}});
    player(
        "named",
        {{"username", Value("Meera")}, {"upiId", Value("meera@upi")}, {"walletBalance", Value(1000)}, {"withdrawalRequest", Value(250.5)}});
    open("tabWithdrawals");
    ASSERT_TRUE(waitForCard("withdrawalCard_named"));

    press(card("withdrawalCard_equal"), "approveButton");
    // An approved withdrawal shows two bars in order: its own, then the refresh notice.
    EXPECT_EQ(barTexts(), (std::vector<QString>{"Withdrawal of ₹500.00 approved", "Dashboard refreshed"}));
    EXPECT_EQ(bars[0].background, fw::colors::green);
    ASSERT_TRUE(stored("equal", "walletBalance").isDouble());
    EXPECT_EQ(stored("equal", "walletBalance").asDouble(), 0.0);
    // The integer request 500 is cleared as the integer 0, unlike a deposit's double 0.0. The
    // balance becomes the double 0.0.
    ASSERT_TRUE(stored("equal", "withdrawalRequest").isInteger());
    EXPECT_EQ(stored("equal", "withdrawalRequest").asInteger(), 0);

    auto all = records();
    ASSERT_EQ(all.size(), 1u);
    const cloud::DocumentSnapshot& record = all[0];
    // The record gets a generated id of 20 characters.
    EXPECT_EQ(record.id().size(), 20u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.data) keys.push_back(key);
    // The fields must come in this exact order, as the record's data iterates them.
    EXPECT_EQ(keys, (std::vector<std::string>{"userId", "username", "amount", "type", "status", "upiId", "timestamp", "approvedBy"}));
    EXPECT_EQ(record.field("userId")->asText(), "equal");
    EXPECT_EQ(record.field("username")->asText(), "Unknown");  // the card said "Unknown Gamer"
    EXPECT_EQ(record.field("upiId")->asText(), "Not provided");
    ASSERT_TRUE(record.field("amount")->isDouble());
    EXPECT_EQ(record.field("amount")->asDouble(), 500.0);
    EXPECT_EQ(record.field("type")->asText(), "withdrawal");
    EXPECT_EQ(record.field("status")->asText(), "approved");
    EXPECT_TRUE(record.field("timestamp")->isTimestamp());
    EXPECT_EQ(record.field("approvedBy")->asText(), admin.uid);
    // Written by the same commit as the debit: one version for both documents.
    EXPECT_EQ(record.version, storedDoc("users", "equal").version);

    // The first approval removed its card and may have moved the list, so the second card is
    // scrolled to again.
    ASSERT_TRUE(waitForCard("withdrawalCard_named"));
    press(card("withdrawalCard_named"), "approveButton");
    // 1000 minus 250.5 gives 749.5.
    EXPECT_DOUBLE_EQ(stored("named", "walletBalance").asDouble(), 749.5);
    all = records();
    ASSERT_EQ(all.size(), 2u);
    // The order of the collection is not relied on; the new record is picked by its userId.
    const auto& second = all[0].field("userId")->asText() == "named" ? all[0] : all[1];
    EXPECT_EQ(second.field("username")->asText(), "Meera");
    EXPECT_EQ(second.field("upiId")->asText(), "meera@upi");
}

// One field changes behind each card drawn with balance 600 and request 500. The approval refuses
// when the stored balance no longer covers the request, when the amount changed or was settled, or
// when the UPI ID changed.
TEST_F(RequestApprovalTest, AWithdrawalApprovalRefusesWhenTheStoredDocumentNoLongerMatchesTheCard) {
    struct Case {
        const char* id;
        Map behind;  // written after the card (balance 600, request 500 to a@upi) was drawn
        const char* message;
    };
    const Case cases[] = {
        {"spent", {{"walletBalance", Value(450.0)}}, "Error: Insufficient balance for withdrawal: the balance is now ₹450.00."},
        {"replaced", {{"withdrawalRequest", Value(200.0)}}, "Error: The request is now ₹200.00; review the updated card before approving."},
        {"settled", {{"withdrawalRequest", Value(0)}}, "Error: This request has already been settled."},
        {"newUpi", {{"upiId", Value("b@upi")}}, "Error: The request now pays to another UPI ID; review the updated card before approving."},
    };
    for (const Case& c : cases)
        player(c.id, {{"walletBalance", Value(600.0)}, {"withdrawalRequest", Value(500.0)}, {"upiId", Value("a@upi")}});
    open("tabWithdrawals");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string name = std::string("withdrawalCard_") + c.id;
        ASSERT_TRUE(waitForCard(name));
        // The version returned by this commit is kept. An unchanged version after the press proves
        // the handler wrote nothing.
        const cloud::Version before = other->database().commit({Write::update({"users", c.id}, c.behind)});
        ASSERT_TRUE(button(card(name), "approveButton")->isEnabled());  // the card still shows the old state
        bars.clear();
        press(card(name), "approveButton");
        EXPECT_EQ(barTexts(), std::vector<QString>{c.message});
        EXPECT_EQ(lastBarColour(), fw::colors::red);
        EXPECT_EQ(storedDoc("users", c.id).version, before);  // nothing written
        EXPECT_TRUE(records().empty());
    }
}

// Reject stores withdrawalRequest as the integer 0 even though it was the double 500. It leaves
// the balance and UPI ID as they were and adds no record.
TEST_F(RequestApprovalTest, RejectingAWithdrawalClearsTheRequestWithAnIntegerAndRefreshes) {
    player("p", {{"walletBalance", Value(10.0)}, {"withdrawalRequest", Value(500.0)}, {"upiId", Value("p@upi")}});
    open("tabWithdrawals");
    ASSERT_TRUE(waitForCard("withdrawalCard_p"));
    press(card("withdrawalCard_p"), "rejectButton");
    EXPECT_EQ(barTexts(), (std::vector<QString>{"Withdrawal request rejected", "Dashboard refreshed"}));
    // This rejection bar is amber, while the deposit rejection's bar is orange.
    EXPECT_EQ(bars[0].background, fw::colors::amber);
    ASSERT_TRUE(stored("p", "withdrawalRequest").isInteger());
    EXPECT_EQ(stored("p", "withdrawalRequest").asInteger(), 0);
    EXPECT_EQ(stored("p", "walletBalance").asDouble(), 10.0);
    EXPECT_EQ(stored("p", "upiId").asText(), "p@upi");
    EXPECT_TRUE(records().empty());
}

// ---- Settling only the request that was shown ----

TEST_F(RequestApprovalTest, ARejectionRefusesARequestThatIsNoLongerTheOneShown) {
    // Five cases across both tabs: a replaced or settled request and, for withdrawals, a changed
    // UPI ID. Each rejection must refuse and leave the document at the version the write behind it
    // produced.
    struct Case {
        const char* tab;
        const char* id;
        Map behind;  // written after the card (request 300 to a@upi) was drawn
        const char* message;
    };
    const Case cases[] = {
        {"tabDeposits",
         "dReplaced",
         {{"depositRequest", Value(400.0)}},
         "Error rejecting deposit: The request is now ₹400.00; review the updated card before rejecting."},
        {"tabDeposits", "dSettled", {{"depositRequest", Value(0.0)}}, "Error rejecting deposit: This request has already been settled."},
        {"tabWithdrawals",
         "wReplaced",
         {{"withdrawalRequest", Value(200)}},
         "Error: The request is now ₹200.00; review the updated card before rejecting."},
        {"tabWithdrawals", "wSettled", {{"withdrawalRequest", Value(0)}}, "Error: This request has already been settled."},
        {"tabWithdrawals",
         "wNewUpi",
         {{"upiId", Value("b@upi")}},
         "Error: The request now pays to another UPI ID; review the updated card before rejecting."},
    };
    // Every player carries both kinds of request, so one document serves either tab.
    for (const Case& c : cases)
        player(c.id, {{"walletBalance", Value(600.0)},
                      {"depositRequest", Value(300.0)},
                      {"withdrawalRequest", Value(300.0)},
                      {"upiId", Value("a@upi")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Opened for each case because the tab differs. The end of each iteration deletes the
        // previous dashboard.
        open(c.tab);
        // Comparing with a std::string compares the text, not the pointer.
        const std::string name = std::string(c.tab == std::string("tabDeposits") ? "depositCard_" : "withdrawalCard_") + c.id;
        ASSERT_TRUE(waitForCard(name));
        const cloud::Version before = other->database().commit({Write::update({"users", c.id}, c.behind)});
        bars.clear();
        press(card(name), "rejectButton");
        EXPECT_EQ(barTexts(), std::vector<QString>{c.message});
        EXPECT_EQ(lastBarColour(), fw::colors::red);
        EXPECT_EQ(storedDoc("users", c.id).version, before);  // nothing written
        navigator->replace(new fw::Page, fw::Transition::none());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The list delivers between the press and the release of a card's button: the action
// is the one for the card as it was drawn when the button went down.
TEST_F(RequestApprovalTest, AnApprovalAppliesToTheCardPressedNotToTheCardAtItsRowOnRelease) {
    // The second player has no request yet, so only the first player's card is listed.
    player("mia", {{"username", Value("Mia")}, {"walletBalance", Value(10.0)}, {"depositRequest", Value(500.0)}});
    player("ann", {{"username", Value("Ann")}, {"walletBalance", Value(20.0)}});
    open("tabDeposits");
    ASSERT_TRUE(waitForCard("depositCard_mia"));
    // The button pointer is kept. After the list delivers, the same widget may sit on another
    // player's card, which cardOf checks.
    QAbstractButton* approve = button(card("depositCard_mia"), "approveButton");

    // Another player's request sorts above (the smaller amount first): the pressed card
    // now shows Ann.
    pressChangeRelease(approve, Write::update({"users", "ann"}, {{"depositRequest", Value(100.0)}}),
                       [&] { return cardOf(approve) == "depositCard_ann"; });
    // The approval went to the player who was pressed, for the 500 shown at the press: 10 plus 500
    // gives 510. The other player stays at 20 with 100 still pending.
    EXPECT_EQ(barTexts(), std::vector<QString>{"Deposit of ₹500.0 approved successfully"});
    EXPECT_EQ(stored("mia", "walletBalance").asDouble(), 510.0);
    EXPECT_EQ(stored("mia", "depositRequest").asDouble(), 0.0);
    EXPECT_EQ(stored("ann", "walletBalance").asDouble(), 20.0);
    EXPECT_EQ(stored("ann", "depositRequest").asDouble(), 100.0);

    // The request grows tenfold: the card shows ₹5000.00 on release, but ₹500.00 was approved.
    ASSERT_TRUE(waitForCard("depositCard_ann"));
    // The second round presses the card that now belongs to the other player and raises that
    // request from 100 to 1000 while the button is held.
    approve = button(card("depositCard_ann"), "approveButton");
    bars.clear();
    pressChangeRelease(approve, Write::update({"users", "ann"}, {{"depositRequest", Value(1000.0)}}),
                       [&] { return text(card("depositCard_ann"), "requestAmount") == "₹1000.00"; });
    // The handler compares the 100 shown at the press with the stored 1000, refuses, and names the
    // stored amount.
    EXPECT_EQ(barTexts(),
              std::vector<QString>{"Error approving deposit: The request is now ₹1000.00; review the updated card before approving."});
    EXPECT_EQ(stored("ann", "walletBalance").asDouble(), 20.0);
    EXPECT_EQ(stored("ann", "depositRequest").asDouble(), 1000.0);
}

// The same document is drawn each time and changed behind the card while the button is held. The
// button is released once the card shows the change, and each action must refuse and write nothing
// of its own.
TEST_F(RequestApprovalTest, EveryRequestActionTakesTheValuesOfThePressedCard) {
    struct Case {
        const char* tab;
        const char* button;
        Map behind;         // the request of 500 to a@upi changes while the button is down
        const char* label;  // and the pressed card shows it before the release
        QString shows;
        const char* message;
    };
    // In the third case the balance rises to 6000 along with the request, so it still covers 5000
    // and only the changed amount can cause the refusal.
    const Case cases[] = {
        {"tabDeposits",
         "rejectButton",
         {{"depositRequest", Value(800.0)}},
         "requestAmount",
         "₹800.00",
         "Error rejecting deposit: The request is now ₹800.00; review the updated card before rejecting."},
        {"tabWithdrawals",
         "approveButton",
         {{"upiId", Value("thief@upi")}},
         "requestSubtitle",
         "UPI: " + app::isolated("thief@upi"),
         "Error: The request now pays to another UPI ID; review the updated card before approving."},
        {"tabWithdrawals",
         "approveButton",
         {{"withdrawalRequest", Value(5000.0)}, {"walletBalance", Value(6000.0)}},
         "requestAmount",
         "₹5000.00",
         "Error: The request is now ₹5000.00; review the updated card before approving."},
        {"tabWithdrawals",
         "rejectButton",
         {{"withdrawalRequest", Value(50.0)}},
         "requestAmount",
         "₹50.00",
         "Error: The request is now ₹50.00; review the updated card before rejecting."},
    };
    // The document as drawn: balance 600, both requests 500, and one UPI ID.
    const Map drawn{
        {"walletBalance", Value(600.0)}, {"depositRequest", Value(500.0)}, {"withdrawalRequest", Value(500.0)}, {"upiId", Value("a@upi")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " " + c.button + " " + c.shows.toStdString());
        // Seeded again at the start of each case, which undoes the previous case's change behind
        // the card.
        player("p", drawn);
        open(c.tab);
        const std::string name = c.tab == std::string("tabDeposits") ? "depositCard_p" : "withdrawalCard_p";
        ASSERT_TRUE(waitForCard(name));
        // The card widget is held rather than looked up again by name, so the wait checks the very
        // card that was pressed.
        QWidget* pressed = card(name);
        bars.clear();
        pressChangeRelease(button(pressed, c.button), Write::update({"users", "p"}, c.behind),
                           [&] { return text(pressed, c.label) == c.shows; });
        EXPECT_EQ(barTexts(), std::vector<QString>{c.message});
        Map expected = drawn;  // the change behind the card, and nothing more
        for (const auto& [key, value] : c.behind) expected.set(key, value);
        // The stored document is compared in full, so any extra field the handler wrote would fail
        // here.
        EXPECT_TRUE(storedDoc("users", "p").data == expected);
        EXPECT_TRUE(records().empty());
        navigator->replace(new fw::Page, fw::Transition::none());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The card at the top of the shown list.
QWidget* topCard(QWidget* window) {
    // Scans each visible list's viewport for direct children that are visible and whose name
    // contains Card_, and keeps the one with the smallest y.
    QWidget* top = nullptr;
    for (auto* list : window->findChildren<app::admin::CardList*>()) {
        if (!list->isVisible()) continue;
        for (QWidget* w : list->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w->objectName().contains("Card_") && (!top || w->y() < top->y())) top = w;
    }
    return top;
}

// A person's double or triple click: the first press settles its card, the list closes up
// under the pointer, and the later presses land on the next card, which they must leave
// alone, at the platform's double-click interval or faster. A deliberate press later acts.
TEST_F(RequestApprovalTest, ADoubleOrTripleClickSettlesOneCardOnly) {
    struct Case {
        const char* tab;
        const char* card;
        const char* button;
        const char* key;
    };
    // Both buttons on both tabs, and each is tried at the two gaps below.
    const Case cases[] = {{"tabDeposits", "depositCard_", "approveButton", "depositRequest"},
                          {"tabDeposits", "depositCard_", "rejectButton", "depositRequest"},
                          {"tabWithdrawals", "withdrawalCard_", "approveButton", "withdrawalRequest"},
                          {"tabWithdrawals", "withdrawalCard_", "rejectButton", "withdrawalRequest"}};
    // n numbers the rounds, so every round seeds two new players whose ids never repeat. Earlier
    // players were settled and have left the list.
    int n = 0;
    open(cases[0].tab);
    for (const Case& c : cases) {
        // The later presses come exactly at the double-click interval and at half of it; at both
        // gaps they must be ignored.
        for (const std::chrono::milliseconds gap : {doubleClickInterval(), doubleClickInterval() / 2}) {
            SCOPED_TRACE(std::string(c.tab) + " " + c.button + " every " + std::to_string(gap.count()) + " ms");
            const std::string a = "a" + std::to_string(++n), b = "b" + std::to_string(n);
            // The second player's request is twice the first's, and both balances cover a
            // withdrawal, so either card can be settled.
            player(a, {{"walletBalance", Value(1000.0)}, {c.key, Value(100.0)}});
            player(b, {{"walletBalance", Value(1000.0)}, {c.key, Value(200.0)}});
            AppTest::click(find<QAbstractButton>(c.tab));
            ASSERT_TRUE(waitForCard(c.card + a) && waitForCard(c.card + b));
            // The top card is whichever one the list sorted first. hit and next are worked out
            // from its name, not assumed.
            QWidget* first = topCard(window.get());
            ASSERT_NE(first, nullptr);
            const QString pressed = first->objectName();
            // Strips the prefix. For withdrawalCard_a5 the prefix is 15 characters long, and hit
            // becomes a5.
            const std::string hit = pressed.mid(static_cast<int>(std::strlen(c.card))).toStdString();
            const std::string next = hit == a ? b : a;
            QAbstractButton* target = button(first, c.button);
            // The press point is fixed in window coordinates, so later presses hit whatever card
            // has moved under it.
            const QPoint at = target->mapTo(window.get(), target->rect().center());
            const std::vector<std::size_t> recordsBefore{records().size()};

            time->advance(doubleClickInterval() + 1ms);  // the list has stood still
            clickAt(at);
            // The store answers and the list closes up, while the app's clock stands still.
            ASSERT_TRUE(waitUntil(
                [&] {
                    QWidget* now = topCard(window.get());
                    return !dashboard->isLoading() && now && now->objectName() == QString::fromStdString(c.card + next);
                },
                15000));
            // Presses two and three move the app's clock on by the gap alone, so each falls within
            // the double-click interval of the one before. Neither may start a handler on the card
            // that slid under the pointer.
            for (int press = 2; press <= 3; ++press) {
                time->advance(gap);
                clickAt(at);
                // The condition is never true, so this only lets 100 of real time pass for any
                // handler to start.
                waitUntil([] { return false; }, 100);
                EXPECT_FALSE(dashboard->isLoading()) << "press " << press;
            }
            settleUntil([&] { return !dashboard->isLoading(); });
            // Only the first card's request is cleared; the next card keeps its seeded request and
            // balance.
            EXPECT_EQ(stored(hit, c.key).asNumber(), 0.0);
            EXPECT_EQ(stored(next, c.key).asNumber(), next == a ? 100.0 : 200.0);  // untouched
            EXPECT_EQ(stored(next, "walletBalance").asNumber(), 1000.0);
            const bool approved = std::string(c.button) == "approveButton";
            const bool withdrawal = std::string(c.key) == "withdrawalRequest";
            // Only an approved withdrawal writes a transaction record, so the count grows by one
            // for that case alone.
            EXPECT_EQ(records().size(), recordsBefore[0] + (approved && withdrawal ? 1 : 0));

            // A press after the list has stood for a double-click's time acts on the card there.
            time->advance(doubleClickInterval() + 1ms);
            // Past the interval, the same point now acts on the next card and clears its request
            // too.
            clickAt(at);
            ASSERT_TRUE(settleUntil([&] { return stored(next, c.key).asNumber() == 0.0 && !dashboard->isLoading(); }));
        }
    }
}

// Both the balance and the request are 1.7e308, and their sum lies past the largest double. The
// approval must refuse with the settledBalance message and leave the version unchanged.
TEST_F(RequestApprovalTest, AnApprovalWhoseBalanceWouldNotBeFiniteWritesNothing) {
    player("rich", {{"walletBalance", Value(1.7e308)}, {"depositRequest", Value(1.7e308)}});
    open("tabDeposits");
    ASSERT_TRUE(waitForCard("depositCard_rich"));
    const cloud::Version before = storedDoc("users", "rich").version;
    press(card("depositCard_rich"), "approveButton");
    EXPECT_EQ(barTexts(), std::vector<QString>{"Error approving deposit: The new balance would be too large to store."});
    EXPECT_EQ(lastBarColour(), fw::colors::red);
    EXPECT_EQ(storedDoc("users", "rich").version, before);
    EXPECT_EQ(stored("rich", "walletBalance").asDouble(), 1.7e308);
}

// ---- The live tabs ----

TEST_F(RequestApprovalTest, ALiveTabKeepsItsQueryAcrossBusyPhasesAndSchemeChanges) {
    // The requests are 10 and 20. Rejecting the first must leave the second card in place without
    // the progress view returning.
    player("a", {{"walletBalance", Value(1.0)}, {"depositRequest", Value(10.0)}});
    player("b", {{"walletBalance", Value(1.0)}, {"depositRequest", Value(20.0)}});
    open("tabDeposits");
    ASSERT_TRUE(waitForCard("depositCard_b"));
    // The tab's own progress widget, looked up once and checked after both the busy phase and the
    // scheme change.
    auto* progress = find<QWidget>("depositsTab")->findChild<QWidget*>("requestsProgress");

    // The tab is back with its cards the moment the busy phase ends: no new query to wait for.
    press(card("depositCard_a"), "rejectButton");
    EXPECT_FALSE(progress->isVisible());
    ASSERT_NE(card("depositCard_b"), nullptr);
    EXPECT_TRUE(card("depositCard_b")->isVisible());

    // A scheme change must not restart the query either: the progress view stays hidden and the
    // card stays shown.
    click(find<QAbstractButton>("themeToggleButton"));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(card("depositCard_b")->isVisible());

    // And it still hears new requests.
    behindTheCards(Write::set({"users", "c"}, {{"depositRequest", Value(5)}}));
    EXPECT_TRUE(waitForCard("depositCard_c"));
}

// The dashboard is replaced straight after the click on Approve. The write still lands, 100 plus
// 50 giving 150, but the closed dashboard shows no bar.
TEST_F(RequestApprovalTest, AHandlerOfAClosedDashboardStillWritesButSaysNothing) {
    player("p", {{"walletBalance", Value(100.0)}, {"depositRequest", Value(50.0)}});
    open("tabDeposits");
    ASSERT_TRUE(waitForCard("depositCard_p"));
    click(button(card("depositCard_p"), "approveButton"));
    navigator->replace(new fw::Page, fw::Transition::none());
    EXPECT_TRUE(settleUntil([&] { return stored("p", "walletBalance").asDouble() == 150.0; }));
    // Extra time for any late bar to appear after the write has landed.
    settle(200);
    EXPECT_TRUE(barTexts().empty());
}

// ---- a lost link to the server ----

TEST_F(RequestApprovalTest, ALostServerIsSaidAndTheListCatchesUpWhenItIsBack) {
    // Skipped on a local store, where there is no server connection to cut.
    if (!onServer()) GTEST_SKIP() << "only a server's connections can be lost";
    player("early", {{"username", Value("E")}, {"walletBalance", Value(100.0)}, {"depositRequest", Value(50.0)}});
    player("kept", {{"username", Value("K")}, {"walletBalance", Value(10.0)}, {"depositRequest", Value(20.0)}});
    player("steady", {{"username", Value("S")}, {"walletBalance", Value(0.0)}, {"depositRequest", Value(30.0)}});
    open("tabDeposits");
    ASSERT_TRUE(waitForCard("depositCard_kept"));
    press(card("depositCard_early"), "approveButton");  // acknowledged before the link goes
    ASSERT_TRUE(settleUntil([&] { return card("depositCard_early") == nullptr; }));

    // Cuts this program's connections to the server. The tab must show an error notice and drop
    // the cards it held.
    cutProgramsOff();
    auto errorShown = [&] {
        // Any notice named requestsError counts, as long as it is visible and its text begins with
        // Error: .
        for (auto* notice : window->findChildren<app::admin::Notice*>("requestsError"))
            if (notice->isVisible() && notice->label()->text().startsWith("Error: ")) return true;
        return false;
    };
    ASSERT_TRUE(settleUntil(errorShown));
    EXPECT_EQ(card("depositCard_kept"), nullptr);  // what it held is not shown as current
    // Other programs go on meanwhile: one request is settled elsewhere, one is new.
    behindTheCards(Write::update({"users", "kept"}, {{"depositRequest", Value(0.0)}}));
    behindTheCards(
        Write::set({"users", "late"}, {{"username", Value("L")}, {"walletBalance", Value(0.0)}, {"depositRequest", Value(70.0)}}));

    // Once the link is back, the query must deliver the whole list. The new card appears, an
    // unchanged card comes back, and the settled one stays absent.
    letProgramsBackIn();
    ASSERT_TRUE(waitForCard("depositCard_late"));
    EXPECT_TRUE(waitForCard("depositCard_steady"));  // the whole list again, not only what changed
    EXPECT_FALSE(errorShown());
    EXPECT_EQ(card("depositCard_kept"), nullptr);
    bars.clear();
    press(card("depositCard_late"), "approveButton");
    EXPECT_EQ(barTexts(), std::vector<QString>{"Deposit of ₹70.0 approved successfully"});
    EXPECT_DOUBLE_EQ(stored("late", "walletBalance").asDouble(), 70.0);
    // The approval made before the cut is still in the store: 100 plus 50 gives 150.
    EXPECT_DOUBLE_EQ(stored("early", "walletBalance").asDouble(), 150.0);  // nothing acknowledged is lost
}

// The same loss and recovery on the Users tab. Nothing triggers a refresh, yet the list must come
// back whole.
TEST_F(RequestApprovalTest, TheUsersListCatchesUpByItselfWhenTheServerIsBack) {
    if (!onServer()) GTEST_SKIP() << "only a server's connections can be lost";
    player("rich", {{"username", Value("R")}, {"walletBalance", Value(900.0)}});
    player("gone", {{"username", Value("G")}, {"walletBalance", Value(50.0)}});
    open("tabUsers");
    ASSERT_TRUE(waitForCard("userCard_gone"));

    cutProgramsOff();
    auto errorShown = [&] {
        auto* notice = window->findChild<app::admin::Notice*>("usersError");
        return notice && notice->isVisible() && notice->label()->text().startsWith("Error: ");
    };
    ASSERT_TRUE(settleUntil(errorShown));
    EXPECT_EQ(card("userCard_rich"), nullptr);  // what it held is not shown as current
    // A removal and a new document are committed while this program is cut off.
    behindTheCards(Write::remove({"users", "gone"}));
    behindTheCards(Write::set({"users", "new"}, {{"username", Value("N")}, {"walletBalance", Value(10.0)}}));

    letProgramsBackIn();  // no refresh, no change of tab
    ASSERT_TRUE(waitForCard("userCard_new"));
    EXPECT_TRUE(waitForCard("userCard_rich"));  // the whole list again, not only what changed
    EXPECT_FALSE(errorShown());
    EXPECT_EQ(card("userCard_gone"), nullptr);
}

}  // namespace
