// The administrator dashboard: the overview's figures, the busy view and the
// header actions, the users page with its role changes and balance dialog, and
// signing out.

#include <QAbstractButton>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>

#include <limits>
#include <set>

#include "accounts/login_screen.h"
#include "admin/admin_dashboard.h"
#include "admin/admin_widgets.h"
#include "admin/users_tab.h"
#include "app_test.h"
#include "colors.h"
#include "format.h"
#include "program_copy.h"
#include "store_backend.h"
#include "widgets/isolated_text.h"

using namespace std::chrono_literals;
using cloud::Map;
using cloud::Value;
using cloud::Write;

namespace {

class AdminDashboardTest : public AppTest {
protected:
    // Every click in these tests goes through deliberateClick() instead of the base fixture's
    // click.
    void click(QAbstractButton* button) { deliberateClick(button); }
    // A reference, so clearing `bars` clears the base fixture's record of shown bars.
    std::vector<ShownBar>& bars = shownBars;
    std::unique_ptr<cloud::StoreBackend> other;  // a second writer, unheard by the page until its query delivers
    app::AdminDashboard* dashboard = nullptr;

    void SetUp() override {
        AppTest::SetUp();
        // When the base fixture skipped the test, neither the second writer nor the administrator
        // is made.
        if (IsSkipped()) return;
        other = cloud::openStore(elsewhereLocation());
        // The dashboard is opened by the signed-in administrator that this creates.
        createAdministrator();
    }
    void TearDown() override {
        // The second writer is closed before the base fixture tears down.
        other.reset();
        AppTest::TearDown();
    }

    void players(const std::vector<std::pair<std::string, Map>>& docs) {
        std::vector<Write> writes;
        // All the documents go in one commit through the second writer.
        for (const auto& [id, data] : docs) writes.push_back(Write::set({"users", id}, data));
        other->database().commit(writes);
    }

    void open() {
        dashboard = show(new app::AdminDashboard);
        // open() returns only after the first load has finished, so the figures are final.
        ASSERT_TRUE(settleUntil([this] { return !dashboard->isLoading(); }));
    }
    void openTab(const char* tab) {
        open();
        click(find<QAbstractButton>(tab));
        settle();
    }
    void waitIdle() {
        ASSERT_TRUE(settleUntil([this] { return !dashboard->isLoading(); }));
    }

    QString figure(const char* name) { return find<QLabel>(name)->text(); }
    std::vector<QString> figures() {
        return {figure("totalUsersValue"), figure("activeGamersValue"), figure("walletBalanceValue"), figure("pendingRequestsValue")};
    }

    // Finds a user's card by object name anywhere in the window. It is null when no card exists
    // for that player, for example when its row is out of view.
    QWidget* card(const std::string& id) { return window->findChild<QWidget*>(QString::fromStdString("userCard_" + id)); }
    bool waitForCard(const std::string& id) {
        return settleUntil([&] { return card(id) && card(id)->isVisible(); });
    }
    static QString text(QWidget* w, const char* name) { return w->findChild<QLabel*>(name)->text(); }
    static QAbstractButton* button(QWidget* w, const char* name) { return w->findChild<QAbstractButton*>(name); }
    void openCard(const std::string& id) {
        // Clicking a card's header opens it, which brings out its figures and action buttons.
        QTest::mouseClick(card(id)->findChild<QWidget*>("userCardHeader"), Qt::LeftButton);
        settle();
    }

    // Scrolls the users list to its end until it reads no more.
    void scrollToTheEnd() {
        auto* list = find<app::admin::CardList>("usersList");
        auto* users = find<app::admin::UsersTab>("usersTab");
        // At most 200 rounds. Each round jumps to the end and waits for the read it triggers. The
        // loop stops once a round adds no rows.
        for (int round = 0; round < 200; ++round) {
            const std::size_t held = users->rowCount();
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            ASSERT_TRUE(settleUntil([&] { return !users->isReading(); }));
            if (users->rowCount() == held) return;
        }
    }

    // Samples the colour at the middle of the dashboard, 5 pixels above its bottom edge.
    QColor backgroundColour() { return dashboard->grab().toImage().pixelColor(dashboard->width() / 2, dashboard->height() - 5); }
};

// A negative age gives a time in the future, as the overview test uses for a game dated ahead.
std::string isoAgo(std::chrono::minutes age) {
    const auto t = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now() - age);
    return fw::Format::isoLocal(t).toStdString();
}

// One game-history entry; by default a single 10.0 loss, with no wins and a 0.0 win rate.
Map game(const std::string& timestamp, std::int64_t wins = 0, std::int64_t losses = 1, double winRate = 0.0) {
    return Map{{"gameId", Value("g")},       {"gameType", Value("WinGo")},    {"betAmount", Value(10.0)},
               {"resultAmount", Value(0.0)}, {"timestamp", Value(timestamp)}, {"isWin", Value(false)},
               {"totalWins", Value(wins)},   {"totalLosses", Value(losses)},  {"winRate", Value(winRate)}};
}

Value games(std::vector<Map> entries) {
    cloud::Array out;
    for (auto& e : entries) out.emplace_back(std::move(e));
    return Value(std::move(out));
}

// ---- Overview ----

// Qt Charts comes in with the overview's chart, from the library beside the program,
// not with the module.
TEST_F(AdminDashboardTest, QtChartsIsLoadedOnlyWithTheActivityChart) {
    // Checked before the dashboard exists: the chart's library must not be mapped yet.
    ASSERT_FALSE(mappedInThisProcess("libQt6Charts.so"));
    open();
    EXPECT_TRUE(mappedInThisProcess("libQt6Charts.so"));
    EXPECT_NE(find<QWidget>("gameActivityChart")->findChild<QGraphicsView*>(), nullptr);
}

// Run only by the next test, in a copy of this program without the chart's library beside it.
TEST_F(AdminDashboardTest, DISABLED_WithoutItsLibraryTheChartSaysWhy) {
    open();
    const auto texts = find<QWidget>("gameActivityChart")->findChildren<app::admin::Text*>();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0]->text().startsWith("The chart cannot be shown: ")) << texts[0]->text().toStdString();
    EXPECT_FALSE(mappedInThisProcess("libQt6Charts.so"));
    EXPECT_EQ(figures(), (std::vector<QString>{"0", "0", "₹0.00", "0"}));  // the rest of the overview is there
}

TEST(ActivityChartLoading, WithoutItsLibraryTheDashboardShowsTheReasonInItsPlace) {
    // Runs the disabled test by name in a copy of the program that lacks the chart module.
    EXPECT_TRUE(passesInACopyWithout(ZORVANTA_ACTIVITY_CHART_MODULE, "AdminDashboardTest.DISABLED_WithoutItsLibraryTheChartSaysWhy"));
}

TEST_F(AdminDashboardTest, WithNoPlayersEveryFigureIsZeroAndTheUsersPageSaysSo) {
    openTab("tabUsers");
    // With no players, the wallet total still shows as currency with two decimals.
    EXPECT_EQ(figures(), (std::vector<QString>{"0", "0", "₹0.00", "0"}));
    EXPECT_TRUE(settleUntil([&] { return find<QWidget>("usersEmpty")->isVisible(); }));
    EXPECT_EQ(find<app::admin::Notice>("usersEmpty")->label()->text(), "No users found");
}

// The empty lists' texts stand whole, on one line.
TEST_F(AdminDashboardTest, EveryEmptyListSaysSoOnOneWholeLine) {
    open();
    const struct {
        const char* tab;
        const char* notice;
        const char* text;
    } cases[] = {
        {"tabDeposits", "requestsEmpty", "No deposit requests available"},
        {"tabWithdrawals", "requestsEmpty", "No withdrawal requests available"},
        {"tabUsers", "usersEmpty", "No users found"},
    };
    for (const auto& c : cases) {
        click(find<QAbstractButton>(c.tab));
        app::admin::Notice* notice = nullptr;
        ASSERT_TRUE(settleUntil([&] {
            notice = nullptr;
            for (auto* n : window->findChildren<app::admin::Notice*>(c.notice))
                if (n->isVisible()) notice = n;
            return notice != nullptr;
        })) << c.tab;
        // Lets the layout finish so the label's contents rectangle is final before it is measured.
        settle();
        const QLabel* label = notice->label();
        EXPECT_EQ(label->text(), c.text);
        const QFontMetrics metrics = label->fontMetrics();
        // The text's width fits the label's contents width, and the height holds at least one
        // line. Together these mean the text stands whole on one line.
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width()) << c.tab;
        EXPECT_GE(label->contentsRect().height(), metrics.height()) << c.tab;
    }
}

TEST_F(AdminDashboardTest, TheOverviewCountsActivePlayersByTheirNewestGameAndPendingRequestsOfEitherKind) {
    Map noStamp = game("x");
    noStamp.erase("timestamp");
    // Seven players in all. The wallet total is 100 + 0.5 + 1000.25 = 1100.75; the integer 100
    // counts like a double. Pending requests are the deposits of 100 and 50; the zero request does
    // not count.
    players({
        {"almostWeek", {{"walletBalance", Value(100)}, {"gameHistory", games({game(isoAgo(6 * 24h + 23h))})}}},
        {"fullWeek", {{"walletBalance", Value(0.5)}, {"gameHistory", games({game(isoAgo(7 * 24h))})}}},
        {"future", {{"gameHistory", games({game(isoAgo(-60min))})}}},
        {"onlyEarlierRecent", {{"gameHistory", games({game(isoAgo(10min)), game(isoAgo(30 * 24h))})}}},
        {"emptyHistory", {{"gameHistory", Value(cloud::Array{})}, {"depositRequest", Value(100.0)}}},
        {"noTimestamp", {{"gameHistory", games({noStamp})}, {"depositRequest", Value(50)}}},
        {"zeroRequest", {{"depositRequest", Value(0)}, {"walletBalance", Value(1000.25)}}},
    });
    open();
    // Active: 6 d 23 h and a game dated ahead; not 7 d 0 h, nor an old last entry after a newer one.
    EXPECT_EQ(figures(), (std::vector<QString>{"7", "2", "₹1100.75", "2"}));
    EXPECT_TRUE(find<QLabel>("lastRefreshedLabel")->text().startsWith("Last refreshed: "));
}

TEST_F(AdminDashboardTest, AMalformedPlayerKeepsTheOldFiguresButCountsThePlayers) {
    players({{"a", {{"walletBalance", Value(40.0)}, {"withdrawalRequest", Value(10)}}}});
    open();
    // One player: a 40.00 wallet and one pending request from the withdrawal of 10.
    EXPECT_EQ(figures(), (std::vector<QString>{"1", "0", "₹40.00", "1"}));
    // A text balance cannot be summed, so the reload after this fails partway.
    players({{"b", {{"walletBalance", Value("100")}}}});
    // Captures standard error so the failed load's message can be checked.
    testing::internal::CaptureStderr();
    click(find<QAbstractButton>("refreshButton"));
    waitIdle();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Error loading dashboard stats: "), std::string::npos) << printed;
    // The player count follows the new record, while the wallet and request figures keep their
    // earlier values.
    EXPECT_EQ(figures(), (std::vector<QString>{"2", "0", "₹40.00", "1"}));
    EXPECT_EQ(barTexts(), std::vector<QString>{"Dashboard refreshed"});  // also after a failed load
}

TEST_F(AdminDashboardTest, TheBusyViewDisablesRefreshAndSignOutButNotTheSchemeToggle) {
    dashboard = new app::AdminDashboard;
    // The page is pushed directly instead of through open(), so the busy view can be seen while
    // the first load runs.
    navigator->push(dashboard, fw::Transition::none());  // shown: the first load starts at once
    ASSERT_TRUE(dashboard->isLoading());
    EXPECT_TRUE(find<QWidget>("loadingView")->isVisible());
    EXPECT_FALSE(find<QAbstractButton>("refreshButton")->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>("signOutButton")->isEnabled());
    auto* toggle = find<QAbstractButton>("themeToggleButton");
    EXPECT_TRUE(toggle->isEnabled());
    // The dashboard starts in the dark scheme; the toggle switches it to the light one.
    EXPECT_EQ(backgroundColour(), fw::colors::grey900);
    // Clicked on the button itself, while the busy view is still up.
    toggle->click();
    EXPECT_FALSE(dashboard->isDarkMode());
    EXPECT_EQ(backgroundColour(), fw::colors::grey100);
    // In the light scheme the toggle shows the icon for switching back to dark.
    EXPECT_EQ(toggle->property("iconName").toString(), "dark_mode");
    waitIdle();
    EXPECT_TRUE(find<QAbstractButton>("refreshButton")->isEnabled());
    EXPECT_TRUE(find<QAbstractButton>("signOutButton")->isEnabled());
}

TEST(AdminDashboardTime, TheLastRefreshedTimeUsesTheTwelveHourClock) {
    const std::pair<QDateTime, const char*> cases[] = {
        {QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)), "Mar 05, 2025 - 02:07:09 PM"},
        {QDateTime(QDate(2025, 12, 31), QTime(0, 5, 0)), "Dec 31, 2025 - 12:05:00 AM"},
        {QDateTime(QDate(2024, 7, 1), QTime(12, 30, 59)), "Jul 01, 2024 - 12:30:59 PM"},
        {QDateTime(QDate(2024, 7, 1), QTime(23, 59, 59)), "Jul 01, 2024 - 11:59:59 PM"},
    };
    for (const auto& [time, text] : cases) EXPECT_EQ(app::AdminDashboard::formatRefreshTime(time), text);
}

// ---- Users page ----

TEST_F(AdminDashboardTest, TheUsersPageListsPlayersByBalanceHighestFirst) {
    players({
        {"ten", {{"username", Value("Ten")}, {"email", Value("ten@example.com")}, {"walletBalance", Value(10.0)}}},
        {"none", {{"userRole", Value("Admin")}}},
        {"big", {{"username", Value("Big")}, {"walletBalance", Value(250)}, {"userRole", Value("admin")}}},
    });
    openTab("tabUsers");
    ASSERT_TRUE(waitForCard("none"));
    std::vector<std::pair<int, QString>> order;
    // Sorting the (y, balance) pairs by y gives the balances in the order the cards stand on
    // screen.
    for (const char* id : {"ten", "none", "big"}) order.emplace_back(card(id)->y(), text(card(id), "userBalance"));
    std::sort(order.begin(), order.end());
    // The y values are copied from `order` itself, so only the balances are compared: 250, then
    // 10, then 0.
    EXPECT_EQ(order,
              (std::vector<std::pair<int, QString>>{{order[0].first, "₹250.00"}, {order[1].first, "₹10.00"}, {order[2].first, "₹0.00"}}));

    EXPECT_EQ(text(card("none"), "userName"), app::isolated("Unknown User"));
    EXPECT_EQ(text(card("none"), "userEmail"), app::isolated("No email"));
    EXPECT_EQ(text(card("ten"), "userEmail"), app::isolated("ten@example.com"));
    auto* adminIcon = card("big")->findChild<app::admin::Icon*>("userRoleIcon");
    // Only the lowercase "admin" role gets the administrator's icon, in purple.
    EXPECT_EQ(adminIcon->iconName(), "admin_panel_settings");
    EXPECT_EQ(adminIcon->colour(), fw::colors::purple);
    EXPECT_EQ(card("none")->findChild<app::admin::Icon*>("userRoleIcon")->iconName(), "person");
}

TEST_F(AdminDashboardTest, AnOpenedCardShowsTheLastGamesFiguresAndTheRoleAction) {
    players({
        {"pro",
         {{"walletBalance", Value(5.0)},
          {"userRole", Value("admin")},
          {"gameHistory", games({game(isoAgo(1min), 1, 1, 50.0), game(isoAgo(1min), 7, 3, 70.0)})}}},
        {"newbie", {{"walletBalance", Value(1.0)}, {"userRole", Value("Admin")}}},
    });
    openTab("tabUsers");
    ASSERT_TRUE(waitForCard("newbie"));
    // The action buttons stay hidden until the card is opened.
    EXPECT_FALSE(button(card("pro"), "toggleAdminButton")->isVisible());  // closed
    openCard("pro");
    openCard("newbie");
    auto chip = [&](const char* id, const char* name) { return card(id)->findChild<app::admin::StatChip*>(name)->value(); };
    // The chips show the last entry's figures (7, 3, 70.0), not the first entry's (1, 1, 50.0).
    EXPECT_EQ(chip("pro", "winsChip"), "7");
    EXPECT_EQ(chip("pro", "lossesChip"), "3");
    EXPECT_EQ(chip("pro", "winRateChip"), "70.0%");
    EXPECT_EQ(button(card("pro"), "toggleAdminButton")->text(), "Remove Admin");
    // With no game history, every chip shows zero.
    EXPECT_EQ(chip("newbie", "winsChip"), "0");
    EXPECT_EQ(chip("newbie", "winRateChip"), "0.0%");
    EXPECT_EQ(button(card("newbie"), "toggleAdminButton")->text(), "Make Admin");  // "Admin" is not the administrator
}

TEST_F(AdminDashboardTest, RoleChangesWriteTheOtherRole) {
    players({{"plain", {{"walletBalance", Value(2.0)}}}, {"boss", {{"walletBalance", Value(1.0)}, {"userRole", Value("admin")}}}});
    openTab("tabUsers");
    // A player with no role becomes "admin", and an "admin" becomes "user".
    const std::pair<const char*, const char*> cases[] = {{"plain", "admin"}, {"boss", "user"}};
    for (const auto& [id, role] : cases) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(waitForCard(id));
        openCard(id);
        // Cleared so that the bar check below sees only this change's message.
        bars.clear();
        click(button(card(id), "toggleAdminButton"));
        waitIdle();
        EXPECT_EQ(stored(id, "userRole").asText(), role);
        EXPECT_EQ(barTexts(), std::vector<QString>{QString("User role updated to %1 successfully").arg(role)});
        EXPECT_EQ(bars.back().background, fw::colors::green);
    }
}

// A person's double or triple click on a user card's button, at the platform's double-click
// interval or faster: one role change or one balance dialog, the other card untouched.
TEST_F(AdminDashboardTest, ADoubleOrTripleClickOnAUserCardActsOnce) {
    int n = 0;
    openTab("tabUsers");
    for (const char* name : {"toggleAdminButton", "adjustBalanceButton"}) {
        // Two gaps: the platform's double-click interval itself and half of it.
        for (const std::chrono::milliseconds gap : {doubleClickInterval(), doubleClickInterval() / 2}) {
            SCOPED_TRACE(std::string(name) + " every " + std::to_string(gap.count()) + " ms");
            // Each pass uses a fresh pair (a1/b1, a2/b2, …), so nothing is left over from the
            // previous pass.
            const std::string a = "a" + std::to_string(++n), b = "b" + std::to_string(n);
            players({{a, {{"username", Value(a)}, {"walletBalance", Value(200.0)}}},
                     {b, {{"username", Value(b)}, {"walletBalance", Value(100.0)}}}});
            ASSERT_TRUE(waitForCard(a) && waitForCard(b));
            openCard(a);
            openCard(b);
            QAbstractButton* target = button(card(a), name);
            const QPoint at = target->mapTo(window.get(), target->rect().center());
            // B's stored version before the clicks; an unchanged version at the end shows B was
            // never written.
            const cloud::DocumentSnapshot before = storedDoc("users", b);

            time->advance(doubleClickInterval() + 1ms);  // the list has stood still
            clickAt(at);
            ASSERT_TRUE(waitUntil([&] { return !dashboard->isLoading(); }, 15000));
            waitUntil([] { return false; }, 100);  // the list delivers again, under the pointer
            // Presses two and three follow the first at the chosen gap.
            for (int press = 2; press <= 3; ++press) {
                time->advance(gap);
                clickAt(at);
                waitUntil([] { return false; }, 100);
            }
            waitIdle();
            auto* layer = fw::DialogLayer::find(window.get());
            if (std::string(name) == "toggleAdminButton") {
                EXPECT_EQ(stored(a, "userRole").asText(), "admin");  // promoted once, not demoted again
                EXPECT_FALSE(layer && layer->isOpen());
            } else {
                // The balance button must have opened exactly one dialog, for player A.
                ASSERT_TRUE(layer && layer->isOpen());
                EXPECT_EQ(layer->current()->objectName(), "adjustBalanceDialog");
                EXPECT_EQ(text(layer->current(), "adjustBalanceTitle"), "Adjust Balance for " + app::isolated(QString::fromStdString(a)));
                click(button(layer->current(), "cancelAdjustButton"));
                settle();
                EXPECT_FALSE(layer->isOpen());  // the one dialog
                EXPECT_EQ(stored(a, "walletBalance").asNumber(), 200.0);
            }
            EXPECT_EQ(storedDoc("users", b).version, before.version);  // untouched
            // Out of the way of the next pair.
            other->database().commit({Write::remove({"users", a}), Write::remove({"users", b})});
            ASSERT_TRUE(settleUntil([&] { return !card(a) && !card(b); }));
        }
    }
}

TEST_F(AdminDashboardTest, TheBalanceDialogChecksTheAmountAndAppliesItToTheStoredBalance) {
    struct Case {
        const char* id;
        double storedBalance;
        bool remove;
        const char* amount;
        Value expected;  // the stored balance afterwards
        const char* message;
    };
    // " 50 " is accepted after trimming, and "2.5e0" is read as 2.5. 100.01 would take the balance
    // below zero, so it is refused and the stored 100.0 stays.
    const Case cases[] = {
        {"add", 100.0, false, " 50 ", Value(150.0), "₹50.0 added to user's balance"},
        {"toZero", 100.0, true, "100", Value(0.0), "₹100.0 deducted from user's balance"},
        {"fraction", 10.0, true, "2.5e0", Value(7.5), "₹2.5 deducted from user's balance"},
        {"belowZero", 100.0, true, "100.01", Value(100.0), "Cannot reduce balance below zero"},
    };
    std::vector<std::pair<std::string, Map>> docs;
    for (const Case& c : cases) docs.push_back({c.id, {{"username", Value(c.id)}, {"walletBalance", Value(c.storedBalance)}}});
    players(docs);
    openTab("tabUsers");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(waitForCard(c.id));
        openCard(c.id);
        click(button(card(c.id), "adjustBalanceButton"));
        QWidget* dialog = fw::DialogLayer::find(window.get())->current();
        ASSERT_EQ(dialog->objectName(), "adjustBalanceDialog");
        EXPECT_EQ(text(dialog, "adjustBalanceTitle"), "Adjust Balance for " + app::isolated(QString::fromStdString(c.id)));
        EXPECT_EQ(text(dialog, "currentBalanceLabel"), "Current Balance: ₹" + fw::Format::fixed(c.storedBalance, 2));
        auto* add = button(dialog, "addFundsChip");
        auto* remove = button(dialog, "removeFundsChip");
        EXPECT_TRUE(add->isChecked());
        click(add);  // pressing the selected chip changes nothing
        EXPECT_TRUE(add->isChecked());
        EXPECT_FALSE(remove->isChecked());
        if (c.remove) click(remove);
        EXPECT_NE(add->isChecked(), remove->isChecked());
        // Typed after the chip choice, so the amount applies in the chosen direction.
        type(dialog->findChild<QLineEdit*>("amountField"), c.amount);
        bars.clear();
        click(button(dialog, "confirmAdjustButton"));
        waitIdle();
        EXPECT_FALSE(fw::DialogLayer::find(window.get())->isOpen());
        // The stored value must equal the expected one and, as the next line checks, remain a
        // double.
        EXPECT_TRUE(stored(c.id, "walletBalance") == c.expected);
        EXPECT_TRUE(stored(c.id, "walletBalance").isDouble());
        EXPECT_EQ(barTexts().front(), c.message);
        // Only the refused case shows a red bar; every written adjustment shows a green one.
        EXPECT_EQ(bars.front().background, std::string(c.id) == "belowZero" ? fw::colors::red : fw::colors::green);
    }
    // A written adjustment reloads the figures.
    EXPECT_TRUE(settleUntil([&] { return figure("walletBalanceValue") == "₹257.50"; }));
}

TEST_F(AdminDashboardTest, TheBalanceDialogStaysOpenForAnAmountThatIsNotAPositiveNumber) {
    players({{"p", {{"username", Value("P")}, {"walletBalance", Value(100.0)}}}});
    openTab("tabUsers");
    ASSERT_TRUE(waitForCard("p"));
    openCard("p");
    click(button(card("p"), "adjustBalanceButton"));
    QWidget* dialog = fw::DialogLayer::find(window.get())->current();
    ASSERT_EQ(dialog->objectName(), "adjustBalanceDialog");
    // Empty, non-numeric, zero, negative, overflowing to infinity, and written with a comma as the
    // decimal mark: all are refused.
    for (const char* amount : {"", "abc", "0", "-5", "1e999", "5,0"}) {
        SCOPED_TRACE(amount);
        bars.clear();
        type(dialog->findChild<QLineEdit*>("amountField"), amount);
        click(button(dialog, "confirmAdjustButton"));
        // The refusal comes before any write, so the dashboard never becomes busy.
        EXPECT_FALSE(dashboard->isLoading());
        EXPECT_EQ(barTexts(), std::vector<QString>{"Please enter a valid amount"});
        // The refusal bar keeps the default background of a message bar.
        EXPECT_EQ(bars.back().background, fw::MessageBar::Options().background);
        EXPECT_EQ(fw::DialogLayer::find(window.get())->current(), dialog);
    }
    click(button(dialog, "cancelAdjustButton"));
    settle();
    EXPECT_FALSE(fw::DialogLayer::find(window.get())->isOpen());
    // After every refusal and the cancel, the stored balance is still the original 100.0.
    EXPECT_EQ(stored("p", "walletBalance").asDouble(), 100.0);
}

TEST_F(AdminDashboardTest, ABalanceAdjustmentKeepsAChangeMadeAfterTheCardWasDrawn) {
    players({{"p", {{"walletBalance", Value(100.0)}}}});
    openTab("tabUsers");
    ASSERT_TRUE(waitForCard("p"));
    openCard("p");
    click(button(card("p"), "adjustBalanceButton"));
    // The store changes to 130 after the dialog has taken its balance from the card.
    other->database().commit({Write::update({"users", "p"}, {{"walletBalance", Value(130.0)}})});
    QWidget* dialog = fw::DialogLayer::find(window.get())->current();
    ASSERT_EQ(dialog->objectName(), "adjustBalanceDialog");
    // The dialog still shows the balance that the card was drawn with.
    EXPECT_EQ(text(dialog, "currentBalanceLabel"), "Current Balance: ₹100.00");
    type(dialog->findChild<QLineEdit*>("amountField"), "50");
    click(button(dialog, "confirmAdjustButton"));
    waitIdle();
    // 130 + 50 = 180: the amount is added to the stored balance, not to the 100 that was shown.
    EXPECT_EQ(stored("p", "walletBalance").asDouble(), 180.0);
}

TEST_F(AdminDashboardTest, ABalanceAdjustmentWhoseResultWouldNotBeFiniteWritesNothing) {
    // Close to the largest finite double, about 1.797e308.
    players({{"p", {{"username", Value("P")}, {"walletBalance", Value(1.7e308)}}}});
    openTab("tabUsers");
    ASSERT_TRUE(waitForCard("p"));
    openCard("p");
    const cloud::Version before = storedDoc("users", "p").version;
    click(button(card("p"), "adjustBalanceButton"));
    QWidget* dialog = fw::DialogLayer::find(window.get())->current();
    ASSERT_EQ(dialog->objectName(), "adjustBalanceDialog");
    // 1.7e308 + 1e308 exceeds the largest finite double, so the sum would be infinite.
    type(dialog->findChild<QLineEdit*>("amountField"), "1e308");  // a finite amount, an infinite sum
    bars.clear();
    click(button(dialog, "confirmAdjustButton"));
    waitIdle();
    EXPECT_EQ(barTexts(), std::vector<QString>{"Error adjusting balance: The new balance would be too large to store."});
    EXPECT_EQ(bars.back().background, fw::colors::red);
    // An unchanged version means no write reached the record.
    EXPECT_EQ(storedDoc("users", "p").version, before);
}

TEST_F(AdminDashboardTest, AfterABalanceAdjustmentTheTabsReturnBeforeTheFiguresHaveReloaded) {
    players({{"p", {{"username", Value("P")}, {"walletBalance", Value(100.0)}}}});
    openTab("tabUsers");
    ASSERT_TRUE(waitForCard("p"));
    openCard("p");
    // The figure on show at the moment the busy view gives way to the tabs.
    std::vector<QString> atReturn;
    // An event filter that reports each time the busy view is hidden. It returns false so the hide
    // goes ahead.
    struct Watch : QObject {
        std::function<void()> onHide;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Hide) onHide();
            return false;
        }
    } watch;
    // Each time the busy view is hidden, records the wallet figure that is on show at that moment.
    watch.onHide = [&] { atReturn.push_back(figure("walletBalanceValue")); };
    find<QWidget>("loadingView")->installEventFilter(&watch);

    click(button(card("p"), "adjustBalanceButton"));
    QWidget* dialog = fw::DialogLayer::find(window.get())->current();
    type(dialog->findChild<QLineEdit*>("amountField"), "50");
    click(button(dialog, "confirmAdjustButton"));
    // The wallet figure reaches 150.00 only after the reload that follows the write.
    EXPECT_TRUE(settleUntil([&] { return figure("walletBalanceValue") == "₹150.00"; }));
    EXPECT_FALSE(dashboard->isLoading());
    find<QWidget>("loadingView")->removeEventFilter(&watch);
    EXPECT_EQ(atReturn, std::vector<QString>{"₹100.00"});  // once, when the write ended; the figures followed
    EXPECT_EQ(stored("p", "walletBalance").asDouble(), 150.0);
}

// The users list re-sorts between the press and the release of a card's button: the
// action is for the player whose card was pressed.
TEST_F(AdminDashboardTest, UserActionsApplyToThePressedCardAfterTheListReSorted) {
    players({{"amy", {{"username", Value("Amy")}, {"walletBalance", Value(100.0)}}},
             {"bob", {{"username", Value("Bob")}, {"walletBalance", Value(50.0)}}}});
    openTab("tabUsers");
    ASSERT_TRUE(waitForCard("bob"));
    openCard("amy");
    openCard("bob");
    // Walks up the parent chain to the nearest widget named "userCard_…". It returns an empty name
    // when there is none.
    auto cardOf = [](QWidget* w) {
        while (w && !w->objectName().startsWith("userCard_")) w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    // Presses the button, then raises another player's balance through the second writer. It waits
    // until the re-sorted list puts the pressed button inside that player's card, then releases.
    auto pressChangeRelease = [&](QAbstractButton* pressed, const char* id, double balance, const char* nowShowing) {
        time->advance(doubleClickInterval() + 1ms);  // the card has stood still, as before a person's press
        QTest::mousePress(pressed, Qt::LeftButton);
        other->database().commit({Write::update({"users", id}, {{"walletBalance", Value(balance)}})});
        ASSERT_TRUE(settleUntil([&] { return cardOf(pressed) == nowShowing; }));
        QTest::mouseRelease(pressed, Qt::LeftButton);
    };

    // Make Admin pressed on Amy (first); Bob grows richer and takes her row.
    pressChangeRelease(button(card("amy"), "toggleAdminButton"), "bob", 200.0, "userCard_bob");
    waitIdle();
    EXPECT_EQ(stored("amy", "userRole").asText(), "admin");
    // Bob's record never gained a role.
    EXPECT_TRUE(stored("bob", "userRole").isNull());
    EXPECT_EQ(barTexts(), std::vector<QString>{"User role updated to admin successfully"});

    // Adjust Balance pressed on Bob (first now); Amy takes his row back.
    ASSERT_TRUE(waitForCard("bob"));
    // Amy at 300 overtakes Bob's 200 and takes the first row back.
    pressChangeRelease(button(card("bob"), "adjustBalanceButton"), "amy", 300.0, "userCard_amy");
    QWidget* dialog = fw::DialogLayer::find(window.get())->current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog, "adjustBalanceTitle"), "Adjust Balance for " + app::isolated("Bob"));
    // Bob's balance at this point, raised to 200 by the first exchange.
    EXPECT_EQ(text(dialog, "currentBalanceLabel"), "Current Balance: ₹200.00");
    type(dialog->findChild<QLineEdit*>("amountField"), "5");
    click(button(dialog, "confirmAdjustButton"));
    waitIdle();
    EXPECT_EQ(stored("bob", "walletBalance").asDouble(), 205.0);
    // 200 + 5 for Bob; Amy keeps the 300 set by the second writer.
    EXPECT_EQ(stored("amy", "walletBalance").asDouble(), 300.0);
}

TEST_F(AdminDashboardTest, TheUsersPageMakesCardsOnlyForTheRowsInView) {
    std::vector<std::pair<std::string, Map>> docs;
    // 3000 players with balances 0 to 2999, so player2999 is the richest and player0 the poorest.
    for (int i = 0; i < 3000; ++i)
        docs.push_back({"player" + std::to_string(i), {{"username", Value("Player " + std::to_string(i))}, {"walletBalance", Value(i)}}});
    players(docs);
    openTab("tabUsers");
    ASSERT_TRUE(waitForCard("player2999"));  // the richest comes first
    auto cards = [&] {
        int n = 0;
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->objectName().startsWith("userCard_")) ++n;
        return n;
    };
    // Fewer than 30 cards exist although 3000 players are stored.
    EXPECT_LT(cards(), 30);
    // The page holds what has been scrolled to, a page at a time, not every player.
    auto* users = find<app::admin::UsersTab>("usersTab");
    // Only the pages that have been read are held, not the full 3000 rows.
    EXPECT_LT(users->rowCount(), 3 * app::admin::UsersTab::kPage);
    scrollToTheEnd();
    EXPECT_TRUE(waitForCard("player0"));
    // Once the list has been scrolled to its end, the top player's card no longer exists.
    EXPECT_EQ(card("player2999"), nullptr);
    EXPECT_LT(cards(), 30);
}

// Pages of the balance order, with ties across their bounds, then the players the
// ordering cannot rank (no balance, a text, null), each exactly once.
TEST_F(AdminDashboardTest, PagingThroughTheUsersReachesEveryPlayerOnceInBalanceOrder) {
    std::vector<std::pair<std::string, Map>> docs;
    for (int i = 0; i < 150; ++i)
        docs.push_back({"tie" + std::to_string(1000 + i), {{"walletBalance", Value(i % 2 ? Value(5) : Value(5.0))}}});
    for (int i = 0; i < 60; ++i) docs.push_back({"rich" + std::to_string(i), {{"walletBalance", Value(10.0 + i)}}});
    // 150 ties, 60 rich players and "poor" make 211 ranked rows, indices 0 to 210: rich59 at 69.0
    // comes first, and poor at −1.0 comes last.
    docs.push_back({"poor", {{"walletBalance", Value(-1.0)}}});
    docs.push_back({"absent", {{"username", Value("Absent")}}});
    docs.push_back({"text", {{"walletBalance", Value("100")}}});
    docs.push_back({"null", {{"walletBalance", Value()}}});
    players(docs);
    openTab("tabUsers");
    ASSERT_TRUE(waitForCard("rich59"));
    auto* users = find<app::admin::UsersTab>("usersTab");
    scrollToTheEnd();
    ASSERT_TRUE(settleUntil([&] { return users->rowCount() == docs.size(); }));
    std::vector<std::string> order;
    std::set<std::string> seen;
    // Starts at infinity so the first row always passes the descending check.
    double previous = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < users->rowCount(); ++i) {
        const app::admin::UserRow* row = users->rowAt(i);
        EXPECT_TRUE(seen.insert(row->id).second) << row->id;
        // Only the 211 ranked rows are checked for descending balances; the three unranked rows
        // follow them.
        if (i < 211) {
            EXPECT_LE(row->balance, previous) << row->id;
            previous = row->balance;
        }
        order.push_back(row->id);
    }
    EXPECT_EQ(order[0], "rich59");
    EXPECT_EQ(order[210], "poor");
    // The three unranked players come after every ranked one, in the order of their ids.
    EXPECT_EQ(std::vector<std::string>(order.begin() + 211, order.end()), (std::vector<std::string>{"absent", "null", "text"}));

    // Given a balance, a player moves up among the ranked, once; a ranked one follows
    // a change of balance live.
    other->database().commit({Write::update({"users", "absent"}, {{"walletBalance", Value(1000.0)}}),
                              Write::update({"users", "rich0"}, {{"walletBalance", Value(999.0)}})});
    // Absent, now at 1000, moves to the top, and rich0 at 999 follows it.
    ASSERT_TRUE(settleUntil([&] { return users->rowAt(0)->id == "absent"; }));
    EXPECT_EQ(users->rowAt(1)->id, "rich0");
    // The row count is unchanged, so the moved player was not listed twice.
    EXPECT_EQ(users->rowCount(), docs.size());
    // Scrolling back to the top brings the top row into view, so that its card is made.
    find<app::admin::CardList>("usersList")->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(waitForCard("absent"));
    // The new card shows the player's new balance.
    EXPECT_EQ(text(card("absent"), "userBalance"), "₹1000.00");
}

// ---- Sign-out ----

TEST_F(AdminDashboardTest, SigningOutAsksFirstAndThenOpensTheLoginPage) {
    open();
    auto* layer = fw::DialogLayer::find(window.get());
    auto ask = [&] {
        click(find<QAbstractButton>("signOutButton"));
        EXPECT_EQ(layer->current()->objectName(), "signOutDialog");
        return layer->current();
    };

    click(button(ask(), "cancelSignOutButton"));
    settle();
    EXPECT_FALSE(layer->isOpen());

    // A click at (5, 5) on the dialog's parent, outside the dialog, closes it just as cancelling
    // does.
    QTest::mouseClick(ask()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));  // beside the dialog
    settle();
    EXPECT_FALSE(layer->isOpen());
    EXPECT_EQ(navigator->top(), dashboard);
    // Dismissing the dialog signed no one out.
    EXPECT_TRUE(clients::Auth::instance().currentUser().has_value());

    click(button(ask(), "confirmSignOutButton"));
    ASSERT_TRUE(settleUntil([&] { return dynamic_cast<app::LoginScreen*>(navigator->top()) != nullptr; }));
    // Depth 1: the login page replaced the whole stack, including the dashboard.
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_FALSE(clients::Auth::instance().currentUser().has_value());
}

TEST_F(AdminDashboardTest, AfterSigningOutABackRequestBringsNothingBack) {
    // A plain page beneath the dashboard, which a back request could otherwise return to.
    navigator->push(new fw::Page, fw::Transition::none());  // a page the administrator came through
    players({{"amy", {{"walletBalance", Value(1.0)}}}});
    openTab("tabUsers");  // a live query runs
    ASSERT_TRUE(waitForCard("amy"));
    QPointer<fw::Page> signedOut(dashboard);
    click(find<QAbstractButton>("signOutButton"));
    click(button(fw::DialogLayer::find(window.get())->current(), "confirmSignOutButton"));
    ASSERT_TRUE(settleUntil([&] { return dynamic_cast<app::LoginScreen*>(navigator->top()) != nullptr && !navigator->isTransitioning(); }));
    EXPECT_EQ(navigator->depth(), 1);
    // The dashboard is either already deleted or closed.
    EXPECT_TRUE(!signedOut || signedOut->isClosed());
    // The dashboard is gone, and its live queries with it.
    EXPECT_TRUE(settleUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as the application's own loop does
        return signedOut.isNull();
    }));
    fw::Page* login = navigator->top();
    // requestBack() returns false, and the login page stays on top.
    EXPECT_FALSE(navigator->requestBack());
    settle();
    EXPECT_EQ(navigator->top(), login);
}

TEST_F(AdminDashboardTest, GoingBackDoesNotLeaveTheDashboard) {
    navigator->push(new fw::Page, fw::Transition::none());
    open();
    // The back request is accepted, yet the dashboard stays on top above the page beneath it.
    EXPECT_TRUE(navigator->requestBack());
    EXPECT_EQ(navigator->top(), dashboard);
}

}  // namespace
