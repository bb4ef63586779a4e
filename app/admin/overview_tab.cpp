// The dashboard's overview: the four figures the store counts over every player,
// the Game Activity chart and the Recent Activity list (both fixed sample data).

#include <QHBoxLayout>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>

#include "admin/activity_chart.h"
#include "admin/admin_dashboard.h"
#include "admin/admin_widgets.h"
#include "admin/figures.h"
#include "admin/requests_tab.h"
#include "app_log.h"
#include "colors.h"
#include "database_client.h"
#include "format.h"
#include "theme.h"
#include "widgets/paint_helpers.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

namespace c = fw::colors;
using admin::Scheme;

struct ActivityPoint {
    double x, y;
};
// x runs 0 to 6, one point for each of the seven labels in kDays.
constexpr ActivityPoint kGameActivity[] = {{0, 3}, {1, 2}, {2, 5}, {3, 3.1}, {4, 4}, {5, 6}, {6, 6.5}};
const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

struct Activity {
    const char* type;
    const char* user;
    double amount;
    const char* time;
};
// The type chooses the icon and tone in _buildRecentActivityList; the amount is green only for a
// deposit and red for any other type, a game included.
constexpr Activity kRecentActivity[] = {
    {"deposit", "GameKing123", 500.0, "10 minutes ago"},
    {"withdrawal", "FortnitePro", 300.0, "25 minutes ago"},
    {"game", "SnipeMaster", 1200.0, "1 hour ago"},
    {"deposit", "PubgLegend", 750.0, "3 hours ago"},
};

// Each Paint reads the scheme when it is applied, so a widget built with these recolours on a
// change of scheme instead of keeping its first colour.
admin::Paint cardFill() {
    return [](const Scheme& s) { return s.card; };
}
admin::Paint textColour() {
    return [](const Scheme& s) { return s.text; };
}

// A titled card around `body`.
admin::Surface* titledCard(const QString& title, QWidget* body, const char* name) {
    // A radius-12 card with 16 of margin; the title sits above `body` at spacing 12, and the
    // layout makes `body` a child of the card.
    auto* card = admin::named(new admin::Surface(cardFill(), 12), name);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new admin::Text(title, 18, QFont::Bold, textColour()));
    column->addWidget(body);
    return card;
}

// The chart of the fixed points (activity_chart.h), recoloured with the scheme; where its
// library cannot be opened, the reason in its place.
class ActivityChart final : public QWidget, public admin::Themed {
public:
    ActivityChart() {
        setObjectName("gameActivityChart");
        setFixedHeight(200);
        auto* layout = tightLayout<QVBoxLayout>(-1, this);
        QString whyNot;
        // A false entry means the chart's library could not be opened; whyNot then holds the
        // reason, which is logged and shown in grey text where the chart would be.
        if (const ActivityChartEntry entry = activityChartEntry(whyNot)) {
            ActivityChartData data;
            for (const auto& p : kGameActivity) data.points.emplace_back(p.x, p.y);
            for (const char* day : kDays) data.days.append(day);
            data.labelsFont = paint::font(11);
            chart_ = entry(data);
            layout->addWidget(chart_->widget());
        } else {
            qCWarning(app::lcApp, "The activity chart cannot be shown: %s", qUtf8Printable(whyNot));
            layout->addWidget(
                new admin::Text("The chart cannot be shown: " + whyNot, 12, QFont::Normal, [](const Scheme& s) { return s.subtleText; }));
        }
        // Starts in the dark scheme so that the chart has colours before any later walk of
        // applyScheme() reaches it.
        applyScheme(Scheme::of(true));
    }

    void applyScheme(const Scheme& scheme) override {
        // Without a chart nothing happens here: the fallback Text is Themed and takes the scheme
        // itself. The fill under the line is the line colour at 20% opacity.
        if (chart_) chart_->setColours(scheme.chartLine, fw::Theme::withOpacity(scheme.chartLine, 0.2), scheme.subtleText);
    }

private:
    ActivityChartPart* chart_ = nullptr;  // a child widget: goes with this one
};

}  // namespace

// The column sits between two stretches of factor 0 and takes factor 1 itself, so it gets the
// width; with the horizontal bar off and widgetResizable on, the content follows the viewport's
// width.
QWidget* AdminDashboard::_buildOverviewTab() {
    auto* scroll = admin::named(new QScrollArea, "overviewTab");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Left unfilled so that the page behind the scroll area shows through instead of the
    // viewport's palette.
    scroll->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* column = new QVBoxLayout;
    column->setSpacing(16);
    outer->addStretch(0);
    outer->addLayout(column, 1);
    outer->addStretch(0);

    auto* figures = new QGridLayout;
    figures->setSpacing(16);
    totalUsersCard_ = _buildStatCard(c::blue, "people", "Total Users", "0");
    activeGamersCard_ = _buildStatCard(c::green, "sports_esports", "Active Gamers", "0");
    walletBalanceCard_ = _buildStatCard(c::amber, "account_balance_wallet", "Wallet Balance", QStringLiteral("₹0.00"));
    pendingRequestsCard_ = _buildStatCard(c::red, "pending_actions", "Pending Requests", "0");
    // The value labels get names of their own so that tests can find the figure text and not just
    // its card.
    totalUsersCard_->valueLabel()->setObjectName("totalUsersValue");
    activeGamersCard_->valueLabel()->setObjectName("activeGamersValue");
    walletBalanceCard_->valueLabel()->setObjectName("walletBalanceValue");
    pendingRequestsCard_->valueLabel()->setObjectName("pendingRequestsValue");
    // A 2×2 grid; the equal column stretches give both columns the same width.
    figures->addWidget(totalUsersCard_, 0, 0);
    figures->addWidget(activeGamersCard_, 0, 1);
    figures->addWidget(walletBalanceCard_, 1, 0);
    figures->addWidget(pendingRequestsCard_, 1, 1);
    figures->setColumnStretch(0, 1);
    figures->setColumnStretch(1, 1);
    column->addLayout(figures);

    column->addWidget(titledCard("Game Activity", _buildGameActivityChart(), "gameActivityCard"));
    column->addWidget(titledCard("Recent Activity", _buildRecentActivityList(), "recentActivityCard"));
    column->addStretch();
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turned it on
    return scroll;
}

admin::StatCard* AdminDashboard::_buildStatCard(const QColor& colour, const QString& icon, const QString& title, const QString& value) {
    return new admin::StatCard(colour, icon, title, value);
}

QWidget* AdminDashboard::_buildGameActivityChart() { return new ActivityChart; }

QWidget* AdminDashboard::_buildRecentActivityList() {
    auto* list = admin::named(new QWidget, "recentActivityList");
    auto* column = tightLayout<QVBoxLayout>(0, list);
    // A divider goes before every entry but the first: four entries give three dividers.
    bool first = true;
    for (const Activity& entry : kRecentActivity) {
        if (!first) {
            auto* divider = new admin::Surface([](const Scheme& s) { return s.divider; }, 0);
            divider->setFixedHeight(1);
            column->addWidget(divider);
        }
        first = false;
        const QString type = QString::fromLatin1(entry.type);
        // An unknown type keeps the blue "info" icon.
        QColor tone = c::blue;
        QString icon = "info";
        if (type == "deposit") {
            tone = c::green;
            icon = "arrow_downward";
        } else if (type == "withdrawal") {
            tone = c::red;
            icon = "arrow_upward";
        } else if (type == "game") {
            tone = c::amber;
            icon = "casino";
        }
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(14);
        // A 40×40 box with radius 20 is a circle; its fill is the tone at 20% opacity and fixed,
        // so it stays the same in either scheme.
        auto* circle = new admin::Surface(admin::fixed(fw::Theme::withOpacity(tone, 0.2)), 20);
        circle->setFixedSize(40, 40);
        auto* circleLayout = tightLayout<QHBoxLayout>(-1, circle);
        circleLayout->addWidget(new admin::Icon(icon, 22, admin::fixed(tone)), 0, Qt::AlignCenter);
        line->addWidget(circle);
        auto* who = new QVBoxLayout;
        who->setSpacing(2);
        who->addWidget(new admin::Text(QString::fromLatin1(entry.user), 15, QFont::Medium, textColour()));
        who->addWidget(new admin::Text(QString::fromLatin1(entry.time), 12, QFont::Normal, [](const Scheme& s) { return s.subtleText; }));
        line->addLayout(who, 1);
        auto* amount = new admin::Text(QStringLiteral("₹") + fw::Format::shortest(entry.amount), 15, QFont::Bold,
                                       admin::fixed(type == "deposit" ? c::green : c::red));
        amount->setObjectName("activityAmount");
        line->addWidget(amount);
        column->addWidget(row);
    }
    return list;
}

// Each load takes the next number from statsLoadsBegun_; current() holds while no later load has
// been shown. Example: loads 1 and 2 begin, 2 finishes and sets statsLoadShown_ to 2, then 1
// finishes and sees 1 > 2 false, so it writes nothing.
QCoro::Task<> AdminDashboard::_loadDashboardStats(bool busyView) {
    if (busyView) setBusy(true);
    const int load = ++statsLoadsBegun_;
    const auto current = [this, load] { return load > statsLoadShown_; };
    try {
        // Counted and summed by the store over the stored players; none of them is read
        // here. The four run side by side in the store's threads.
        const clients::CollectionReference users = database_.collection("users");
        const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        // All four tasks are made before any is awaited; awaiting them in this order only decides
        // the order in which their results are read.
        QCoro::Task<cloud::AggregateResult> summing = guard(users.aggregate(admin::kSummedFields));
        QCoro::Task<cloud::LastEntryTally> tallying = guard(users.tallyLastEntries(admin::activeRule(now)));
        QCoro::Task<cloud::AggregateResult> depositCount = guard(admin::RequestsTab::query(admin::RequestKind::deposit).aggregate());
        QCoro::Task<cloud::AggregateResult> withdrawalCount = guard(admin::RequestsTab::query(admin::RequestKind::withdrawal).aggregate());
        const cloud::AggregateResult sums = co_await summing;
        // Written before the later awaits, so a throw from them or from readFigures still leaves
        // this count updated for the view.
        if (current()) _totalUsers = sums.count;
        const cloud::LastEntryTally active = co_await tallying;
        const cloud::AggregateResult deposits = co_await depositCount;
        const cloud::AggregateResult withdrawals = co_await withdrawalCount;
        // Throws on any player holding a value of the wrong kind, which sends the whole load to
        // the catch and keeps every other figure.
        const admin::DashboardFigures figures = admin::readFigures(sums, active, deposits.count, withdrawals.count);
        if (current()) {
            // Marking this load as shown makes every earlier load still running stale.
            statsLoadShown_ = load;
            _totalUsers = sums.count;
            _totalBalance = figures.totalBalance;
            _activeGamers = figures.activeGamers;
            _pendingDeposits = figures.pendingDeposits;
            _pendingWithdrawals = figures.pendingWithdrawals;
            _lastRefreshed = QDateTime::currentDateTime();
        }
    } catch (const std::exception& e) {
        // The figures keep their values; the count of players is new when the read succeeded.
        qCWarning(app::lcApp, "Error loading dashboard stats: %s", e.what());
        // The refresh time moves on failure too, unless a newer load has already been shown.
        if (current()) _lastRefreshed = QDateTime::currentDateTime();
    }
    // A busy load ends by lifting the busy state; a quiet one rebuilds the view to show the new
    // values.
    if (busyView)
        setBusy(false);
    else
        rebuild();
}

QCoro::Task<> AdminDashboard::_refreshData() {
    // The message follows the load whether or not its reads succeeded, since _loadDashboardStats
    // catches std::exception itself.
    co_await guard(_loadDashboardStats());
    showMessage("Dashboard refreshed", std::chrono::seconds(1));
}

}  // namespace app
