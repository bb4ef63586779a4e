#pragma once

// The administrator's screen: the platform's figures, the live deposit and
// withdrawal requests with their approval, and every player with role changes and
// balance adjustments. The login page opens it for an administrator; signing out
// is the only way off it.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <string>

#include "page.h"
#include "value.h"

class QStackedWidget;
class QToolButton;

namespace clients {
class Auth;
class Database;
}  // namespace clients

namespace app {

namespace admin {
class RequestsTab;
class StatCard;
class TabStrip;
class Text;
class UsersTab;
}  // namespace admin

class AdminDashboard final : public fw::Page {
public:
    AdminDashboard();
    ~AdminDashboard() override;

    // The "Last refreshed: " time: "Mar 05, 2025 - 02:07:09 PM" (English month, 12-hour clock).
    static QString formatRefreshTime(const QDateTime& time);

    [[nodiscard]] bool isLoading() const { return _isLoading; }
    [[nodiscard]] bool isDarkMode() const { return _isDarkMode; }

    enum Tab { overviewTab = 0, depositsTab = 1, withdrawalsTab = 2, usersTab = 3 };

protected:
    // The dashboard is the only page; it is left by signing out, never by going back.
    bool onBackRequested() override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // ---- the view ----
    void buildView();
    // Brings the view in line with the state: busy view, actions, figures, the live tabs.
    void rebuild();
    // Busy phases nest (a statistics load runs inside a withdrawal's approval, or after a
    // balance adjustment); the dashboard is busy until the last of them has ended.
    void setBusy(bool busy);
    void selectTab(int index);
    void showMessage(const QString& text, const QColor& background, std::chrono::milliseconds duration = std::chrono::seconds(4));
    void showMessage(const QString& text, std::chrono::milliseconds duration = std::chrono::seconds(4));

    // ---- the overview (admin_overview_tab.cpp) ----
    QWidget* _buildOverviewTab();
    admin::StatCard* _buildStatCard(const QColor& colour, const QString& icon, const QString& title, const QString& value);
    QWidget* _buildGameActivityChart();
    QWidget* _buildRecentActivityList();
    // With `busyView` false the figures reload behind the shown tabs.
    QCoro::Task<> _loadDashboardStats(bool busyView = true);
    QCoro::Task<> _refreshData();

    // ---- the request tabs (admin_request_approval.cpp) ----
    admin::RequestsTab* _buildDepositRequestsTab();
    admin::RequestsTab* _buildWithdrawalRequestsTab();
    QCoro::Task<> _approveDeposit(std::string id, cloud::Map data, double amount);
    QCoro::Task<> _rejectDeposit(std::string id, double amount);
    QCoro::Task<> _approveWithdrawal(std::string id, cloud::Map data, double amount);
    QCoro::Task<> _rejectWithdrawal(std::string id, cloud::Map data, double amount);

    // ---- the users page (admin_user_management.cpp) ----
    admin::UsersTab* _buildUserManagementTab();
    QCoro::Task<> _toggleAdminStatus(std::string id, bool isAdmin);
    QCoro::Task<> _showAdjustBalanceDialog(std::string id, QString name, double balance);
    QCoro::Task<> adjustBalance(std::string id, double amount, bool adding);

    // ---- header actions ----
    void _toggleTheme();
    QCoro::Task<> _signOut();

    // ---- state ----
    clients::Database& database_;
    clients::Auth& auth_;
    admin::TabStrip* _tabController = nullptr;
    bool _isLoading = false;
    int busyCount_ = 0;
    QDateTime _lastRefreshed;
    std::int64_t _totalUsers = 0;
    std::int64_t _activeGamers = 0;
    double _totalBalance = 0.0;
    std::int64_t _pendingDeposits = 0;
    std::int64_t _pendingWithdrawals = 0;
    // Loads may overlap (one after each adjustment) and end in any order; a load's
    // figures are shown only if no load begun after it has shown its own.
    int statsLoadsBegun_ = 0;
    int statsLoadShown_ = 0;
    bool _isDarkMode = true;
    bool started_ = false;

    // ---- widgets ----
    QWidget* header_ = nullptr;
    QToolButton* themeButton_ = nullptr;
    QToolButton* refreshButton_ = nullptr;
    QToolButton* signOutButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QStackedWidget* tabs_ = nullptr;
    admin::Text* lastRefreshedLabel_ = nullptr;
    admin::StatCard* totalUsersCard_ = nullptr;
    admin::StatCard* activeGamersCard_ = nullptr;
    admin::StatCard* walletBalanceCard_ = nullptr;
    admin::StatCard* pendingRequestsCard_ = nullptr;
    admin::RequestsTab* depositRequests_ = nullptr;
    admin::RequestsTab* withdrawalRequests_ = nullptr;
    admin::UsersTab* users_ = nullptr;
};

}  // namespace app
