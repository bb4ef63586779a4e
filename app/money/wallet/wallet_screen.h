#pragma once

// The home shell's wallet tab: the balance and the deposit state, four quick actions,
// the transactions list and the withdrawal request form.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

#include "money/wallet/wallet_transactions.h"

class QLabel;
class QLineEdit;
class QListView;
class QStackedLayout;
class QStackedWidget;
class QTabBar;

namespace fw {
class Page;
}

namespace app {

class BusyButton;
class UserModel;

class WalletScreen final : public QWidget {
public:
    explicit WalletScreen(QWidget* parent = nullptr);
    ~WalletScreen() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _fetchUserData();
    void _processTransactions(const UserModel& model);
    static QString _formatDate(const fw::Format::TimePoint& date);
    QCoro::Task<> _requestWithdrawal();
    void _navigateToQRScreen();
    void _showErrorSnackBar(const QString& text);
    // "Games" and "Stats": the shell gives way to the page made by `next`.
    void leaveShellFor(fw::Page* next);

    QWidget* _buildHeader();
    QWidget* _buildWalletCard();
    QWidget* _buildQuickActions();
    QWidget* _buildActionButton(const QColor& colour, const QString& icon, const QString& label, const QString& objectName);
    QTabBar* _buildTabBar();
    QStackedWidget* _buildTabBarView();
    QWidget* _buildTransactionsTab();
    QWidget* _buildWithdrawalTab();
    QWidget* _buildAmountField();
    QWidget* _buildUpiField();
    QWidget* _buildWithdrawButton();
    QWidget* _buildWithdrawalInfo();
    static QWidget* _buildInfoItem(const QString& label, const QString& value);

    // Shows the state: balance, deposit status, entries, the busy button.
    void refresh();

    // State, as last read plus the player's own edits.
    double balance_ = 0.0;
    double amountToWithdraw_ = 0.0;
    std::optional<QString> upiText_;
    QString depositStatus_ = "No pending deposits";
    bool loading_ = true;
    bool withdrawing_ = false;

    QStackedLayout* pages_ = nullptr;
    QLabel* balanceLabel_ = nullptr;
    QLabel* depositStatusLabel_ = nullptr;
    QTabBar* _tabController = nullptr;
    QStackedWidget* tabView_ = nullptr;
    QStackedWidget* transactionsStack_ = nullptr;
    QListView* transactionsList_ = nullptr;
    WalletEntriesModel* entries_ = nullptr;
    QLineEdit* amountField_ = nullptr;
    QLabel* availableLabel_ = nullptr;
    QLineEdit* upiField_ = nullptr;
    BusyButton* withdrawButton_ = nullptr;
};

}  // namespace app
