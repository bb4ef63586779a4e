// The road of a deposit and of a withdrawal across two processes on one store: the
// player's side asks in another process, the administrator's live tab shows it,
// approval moves the money, and a new home shell shows the new balance. Then the
// races: a player replacing a request while it is being rejected, and two
// administrators, each in a program of their own, approving the same request.

#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "admin/admin_dashboard.h"
#include "admin/admin_widgets.h"
#include "app_test.h"
#include "child_process.h"
#include "home/home_screen.h"

using cloud::Value;

namespace {

class MoneyRoadTest : public AppTest {
protected:
    void click(QAbstractButton* button) { deliberateClick(button); }
    // The player's side of the road, as another program on the same store.
    void askFromAnotherProcess(const std::string& uid, const std::string& json) {
        ChildProcess player({STORE_WORKER, "update", elsewhereLocation(), "users", uid, json});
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

    // The stored doubles of the player's document, exactly.
    void expectStored(const std::string& uid, const std::vector<std::pair<const char*, double>>& expected) {
        const cloud::DocumentSnapshot stored = storedDoc("users", uid);
        for (const auto& [key, value] : expected) {
            const Value* v = stored.field(key);
            EXPECT_TRUE(v && v->isDouble() && v->asDouble() == value) << key << " should be " << value;
        }
    }
    app::AdminDashboard* openDashboardOn(const char* tab) {
        auto* dashboard = show(new app::AdminDashboard);
        settleUntil([&] { return !dashboard->isLoading(); });
        click(find<QAbstractButton>(tab));
        settle();
        return dashboard;
    }
    // Every message bar the window shows, in order.
    std::vector<QString> bars;
    void recordBars() {
        QObject::connect(fw::MessageBarHost::of(window.get()), &fw::MessageBarHost::barShown, window.get(),
                         [this](fw::MessageBar* bar) { bars.push_back(bar->text()); });
    }
};

// A second administrator's window, in a program of its own: this test program run again
// with the shared store named in its environment (see DoubleApproval below).
class SecondAdministrator : public MoneyRoadTest {
protected:
    std::string storeLocation() const override { return std::getenv("MONEY_ROAD_STORE"); }
};

// Not a test of its own: run by TwoAdministratorsApprovingOneRequestPayItOnce. Opens the
// dashboard on the shared store, says "ready" once the card is shown, approves it as soon
// as the file MONEY_ROAD_GO exists, and prints every message bar, then "done".
TEST_F(SecondAdministrator, DISABLED_ApprovesTheCardWhenTold) {
    const std::string name = std::getenv("MONEY_ROAD_CARD");
    const std::filesystem::path go = std::getenv("MONEY_ROAD_GO");
    runTask(clients::Auth::instance().signInWithEmailAndPassword("admin@example.com", "secret1"));
    recordBars();
    auto* dashboard = openDashboardOn("tabDeposits");
    ASSERT_TRUE(settleUntil([&] { return cardShown(name); }));
    std::printf("ready\n");
    std::fflush(stdout);
    ASSERT_TRUE(settleUntil([&] { return std::filesystem::exists(go); }, 30000));
    approve(dashboard, name);
    showAllBars();
    for (const QString& text : bars) std::printf("bar %s\n", text.toUtf8().constData());
    std::printf("done\n");
    std::fflush(stdout);
}

TEST_F(MoneyRoadTest, ADepositAndAWithdrawalTravelTheWholeRoad) {
    const app::UserModel player = createPlayer("asha@example.com", "secret1", "Asha");
    signOut();
    createAdministrator();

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

// The player replaces the request from another program while the administrator's
// Reject is down: the new request is not rejected unseen.
TEST_F(MoneyRoadTest, ARequestReplacedDuringItsRejectionStands) {
    const app::UserModel player = createPlayer("ravi@example.com", "secret1", "Ravi");
    signOut();
    createAdministrator();
    recordBars();
    auto* dashboard = openDashboardOn("tabDeposits");
    const std::string name = "depositCard_" + player.userId;
    askFromAnotherProcess(player.userId, R"({"depositRequest": 250.0})");
    ASSERT_TRUE(settleUntil([&] { return cardShown(name); }));

    QAbstractButton* reject = card(name)->findChild<QAbstractButton*>("rejectButton");
    time->advance(doubleClickInterval() + std::chrono::milliseconds(1));  // the card has stood still, as before a person's press
    QTest::mousePress(reject, Qt::LeftButton);
    askFromAnotherProcess(player.userId, R"({"depositRequest": 400.0})");
    QTest::mouseRelease(reject, Qt::LeftButton);
    ASSERT_TRUE(settleUntil([&] { return !dashboard->isLoading(); }));

    expectStored(player.userId, {{"depositRequest", 400.0}, {"walletBalance", 0.0}});
    showAllBars();
    EXPECT_EQ(bars, std::vector<QString>{"Error rejecting deposit: The request is now ₹400.00; review the updated card before rejecting."});
}

// Two administrators, in two programs, press Approve on the same request at once: it is
// paid once, one of them is told so and the other that it had been settled.
TEST_F(MoneyRoadTest, TwoAdministratorsApprovingOneRequestPayItOnce) {
    const app::UserModel player = createPlayer("meera@example.com", "secret1", "Meera");
    signOut();
    createAdministrator();
    askFromAnotherProcess(player.userId, R"({"walletBalance": 100.0, "depositRequest": 500.0})");
    recordBars();
    auto* dashboard = openDashboardOn("tabDeposits");
    const std::string name = "depositCard_" + player.userId;
    ASSERT_TRUE(settleUntil([&] { return cardShown(name); }));

    const std::filesystem::path go = dir.path() / "go";
    ChildProcess::Options options;
    options.environment = {"MONEY_ROAD_STORE=" + storeLocation(), "MONEY_ROAD_CARD=" + name, "MONEY_ROAD_GO=" + go.string()};
    ChildProcess second({std::filesystem::read_symlink("/proc/self/exe").string(),
                         "--gtest_filter=SecondAdministrator.DISABLED_ApprovesTheCardWhenTold", "--gtest_also_run_disabled_tests"},
                        options);
    std::vector<std::string> secondBars;
    for (std::optional<std::string> line; (line = second.readLine()) && *line != "ready";) {
    }
    std::ofstream(go.string()).put('\n');
    approve(dashboard, name);  // at the same moment as the other window
    for (std::optional<std::string> line; (line = second.readLine()) && *line != "done";)
        if (line->rfind("bar ", 0) == 0) secondBars.push_back(line->substr(4));
    EXPECT_EQ(second.wait(), 0);

    expectStored(player.userId, {{"walletBalance", 600.0}, {"depositRequest", 0.0}});

    showAllBars();
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(secondBars.size(), 1u);
    std::vector<std::string> both{bars[0].toStdString(), secondBars[0]};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::string>{"Deposit of ₹500.0 approved successfully",
                                              "Error approving deposit: This request has already been settled."}));
}

}  // namespace
