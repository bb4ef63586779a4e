#pragma once

// The home shell's profile tab: the signed-in player's picture, name, role and figures,
// the editable e-mail and UPI ID, the running totals, the game history and statistics.
// The player edits the profile, sets the own amounts back to zero and signs out here.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

#include "models/user_model.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace app {

class ElidedLabel;
class ProfileAvatar;
class ProfileHistoryModel;

class ProfileScreen final : public QWidget {
public:
    explicit ProfileScreen(QWidget* parent = nullptr);
    ~ProfileScreen() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _fetchUserProfile();
    QCoro::Task<> _updateProfile();
    QCoro::Task<> _pickImage();
    QCoro::Task<> _removeProfileImage();
    QCoro::Task<> _deleteAmount();
    QCoro::Task<> _logout();
    void _showCustomSnackBar(const QString& message, bool isError);
    double _calculateWinRate() const;
    static QString _formatDate(const TimePoint& date);

    QWidget* _buildProfileHeader();
    QWidget* _buildStatsCards();
    QWidget* _buildStatCard(const QString& label, QLabel* value, const QColor& colour);
    QWidget* _buildTabSection();
    QWidget* _buildProfileTab();
    QWidget* _buildProfileField(const QString& label, QLineEdit* controller, const QString& icon, bool readOnly);
    QWidget* _buildHistoryTab();
    QWidget* _buildStatsTab();
    QWidget* _buildStatRow(const QString& label, QLabel* value);
    static QWidget* _buildEmptyState(const QString& message, const QString& icon, const QString& objectName);

    // Shows the state: loading or the profile, edit mode, figures, lists.
    void refresh();
    // Decodes the picture to show after the chosen file or the stored text changed.
    void refreshPhoto();
    bool hasPicture() const;

    bool _isLoading = true;
    bool _isEditing = false;
    QTabBar* _tabController = nullptr;
    std::optional<UserModel> _userModel;
    // The bytes of a picture chosen since the tab was made and not removed since.
    std::optional<QByteArray> _imageFile;
    QLineEdit* _usernameController = nullptr;
    QLineEdit* _emailController = nullptr;
    QLineEdit* _upiIdController = nullptr;

    // Requests that keep their starting control disabled while they run.
    bool saving_ = false;
    bool removing_ = false;
    bool loggingOut_ = false;

    QPixmap photo_;
    QToolButton* editButton_ = nullptr;
    QToolButton* saveButton_ = nullptr;
    QToolButton* logoutButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QWidget* content_ = nullptr;
    ProfileAvatar* avatar_ = nullptr;
    ElidedLabel* nameLabel_ = nullptr;
    QLabel* roleBadge_ = nullptr;
    QLabel* winsValue_ = nullptr;
    QLabel* balanceValue_ = nullptr;
    QLabel* winRateValue_ = nullptr;
    QLabel* totalWinValue_ = nullptr;
    QLabel* totalLossValue_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* removePhotoButton_ = nullptr;
    QStackedWidget* historyStack_ = nullptr;
    QListView* historyList_ = nullptr;
    ProfileHistoryModel* historyModel_ = nullptr;
    QStackedWidget* statsStack_ = nullptr;
    QLabel* statGames_ = nullptr;
    QLabel* statWins_ = nullptr;
    QLabel* statLosses_ = nullptr;
    QLabel* statWinRate_ = nullptr;
    QLabel* statHighestWin_ = nullptr;
    QLabel* statTotalWin_ = nullptr;
    QLabel* statTotalLoss_ = nullptr;
    QLabel* statHighestMultiplier_ = nullptr;
    QWidget* highestMultiplierRow_ = nullptr;
};

}  // namespace app
