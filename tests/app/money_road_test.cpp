// The road of a deposit and of a withdrawal across two processes on one store: the
// player's side asks in another process, the administrator's live tab shows it,
// approval moves the money, and a new home shell shows the new balance.

#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>

#include "admin_dashboard.h"
#include "admin_widgets.h"
#include "app_test.h"
#include "child_process.h"
#include "home_screen.h"

using cloud::Value;

namespace {

class MoneyRoadTest : public AppTest {
protected:
    // The player's side of the road, as another program on the same store.
    void askFromAnotherProcess(const std::string& uid, const std::string& json) {
        ChildProcess player({STORE_WORKER, "update", (dir.path() / "store.db").string(), "users", uid, json});
        ASSERT_EQ(player.readLine(), std::optional<std::string>("done"));
        ASSERT_EQ(player.wait(), 0);
    }
    QWidget* card(const std::string& name) { return window->findChild<QWidget*>(QString::fromStdString(name)); }
    bool cardShown(const std::string& name) {
        for (auto* list : window->findChildren<app::admin::CardList*>()) {
            if (!list->isVisible()) continue;
            QScrollBar* bar = list->verticalScrollBar();
            for (int at = 0; !(card(name) && card(name)->isVisible()) && at <= bar->maximum(); at += 100) bar->setValue(at);
        }
        return card(name) && card(name)->isVisible();
    }
    void approve(app::AdminDashboard* dashboard, const std::string& name) {
        click(card(name)->findChild<QAbstractButton*>("approveButton"));
        ASSERT_TRUE(settleUntil([&] { return !dashboard->isLoading(); }));
    }
    double storedBalance(const std::string& uid) { return storedDoc("users", uid).field("walletBalance")->asNumber(); }
};

TEST_F(MoneyRoadTest, ADepositAndAWithdrawalTravelTheWholeRoad) {
    const app::UserModel player = createPlayer("asha@example.com", "secret1", "Asha");
    signOut();
    runTask(clients::Auth::instance().createUserWithEmailAndPassword("admin@example.com", "secret1"));

    auto* dashboard = show(new app::AdminDashboard);
    ASSERT_TRUE(settleUntil([&] { return !dashboard->isLoading(); }));
    click(find<QAbstractButton>("tabDeposits"));
    settle();

    // Deposit: asked elsewhere, listed live, approved, credited, gone from the list.
    const std::string depositCard = "depositCard_" + player.userId;
    askFromAnotherProcess(player.userId, R"({"depositRequest": 250.0})");
    ASSERT_TRUE(settleUntil([&] { return cardShown(depositCard); }));
    approve(dashboard, depositCard);
    EXPECT_DOUBLE_EQ(storedBalance(player.userId), 250.0);
    EXPECT_EQ(storedDoc("users", player.userId).field("depositRequest")->asNumber(), 0.0);
    ASSERT_TRUE(settleUntil([&] { return !cardShown(depositCard); }));

    // Withdrawal: the same road the other way, with its record.
    click(find<QAbstractButton>("tabWithdrawals"));
    settle();
    const std::string withdrawalCard = "withdrawalCard_" + player.userId;
    askFromAnotherProcess(player.userId, R"({"withdrawalRequest": 100.0, "upiId": "asha@upi"})");
    ASSERT_TRUE(settleUntil([&] { return cardShown(withdrawalCard); }));
    approve(dashboard, withdrawalCard);
    EXPECT_DOUBLE_EQ(storedBalance(player.userId), 150.0);
    EXPECT_EQ(storedDoc("users", player.userId).field("withdrawalRequest")->asNumber(), 0.0);
    const auto records = runTask(clients::Database::instance().collection("transactions").get()).docs;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].field("upiId")->asText(), "asha@upi");
    ASSERT_TRUE(settleUntil([&] { return !cardShown(withdrawalCard); }));

    // The player signs in again: a new home shell reads the new balance.
    runTask(clients::Auth::instance().signOut());
    runTask(clients::Auth::instance().signInWithEmailAndPassword("asha@example.com", "secret1"));
    navigator->replace(new app::HomeScreen, fw::Transition::none());
    ASSERT_TRUE(settleUntil([&] {
        auto* home = find<QWidget>("homeContent");
        auto* amount = home ? home->findChild<QLabel*>("balanceAmount") : nullptr;
        return amount && amount->text() == "₹150.00";
    }));
}

}  // namespace
