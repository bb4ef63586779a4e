#pragma once

// The number game: the player sets a stake and a round length, picks one of the numbers
// 0 to 9 (which debits the stake), and when the countdown has run out one number is
// drawn; a match pays the stake times 9.0. Every round is booked in the player's history.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "games/number/wingo_round.h"
#include "models/user_model.h"
#include "page.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QStackedWidget;
class QToolButton;

namespace fw {
class AnimationController;
class Timer;
}  // namespace fw

namespace app {

namespace wingo {
class Chip;
class ConfettiView;
class NumberCell;
class TimerRing;
}  // namespace wingo

class WinGoScreen final : public fw::Page {
public:
    WinGoScreen();
    ~WinGoScreen() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> _getCurrentUser();
    QCoro::Task<> _fetchUserData();
    // Waits for `change` of the stored balance (a round's stake, whose versions land in
    // `versions`); true when it was made.
    QCoro::Task<bool> _updateWalletBalance(QCoro::Task<double> change, const DocumentVersions* versions);
    // After a write of the record that left `balance`: while nobody else has written since
    // the page's copy, the copy with that balance is the record; otherwise the record is
    // read again, so what others changed shows too.
    QCoro::Task<> followStoredChange(double balance, DocumentVersions versions);
    // The statistics from the copy's history.
    void figuresFromHistory();
    QCoro::Task<> _selectNumber(int number);
    void _startTimer();
    void _stopTimer();
    QCoro::Task<> _generateResult();
    void chooseBet(double amount);
    QCoro::Task<> _showCustomAmountDialog();
    void chooseTimer(const QString& label);
    void _showErrorSnackbar(const QString& message);
    QCoro::Task<> _showGameResultDialog(const QString& title, double winnings);
    void onTick();
    void onClosed();

    QWidget* _buildLoadingView();
    QWidget* _buildTopBar();
    QWidget* buildGameView();
    QWidget* buildStatisticsBar();
    QWidget* buildTimerRow();
    QWidget* buildStakeChips();
    QWidget* buildRecentResults();
    QWidget* buildNumberBoard();
    QWidget* buildHowToPlay();
    QWidget* buildResultDialog(const QString& title, double winnings);
    QWidget* buildCustomAmountDialog(QLineEdit*& field);

    // Shows the state.
    void refresh();
    void refreshCells();
    void refreshRecentResults();
    void refreshTimerBox();

    // State of the visit.
    UserModel _currentUser;
    std::string _userId;
    double _balance = 0.0;
    double _betAmount = 50.0;
    const std::vector<int> _numbers{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::optional<int> _selectedNumber;
    std::optional<int> _generatedNumber;
    const double _multiplier = wingo::kMultiplier;
    bool _isLoading = true;
    bool _isPlaying = false;
    bool _showHowToPlay = false;
    const std::vector<double> _betOptions{50, 100, 200, 500, 1000, 2000};
    const std::vector<std::pair<QString, int>> _timerOptions{{"5s", 5}, {"10s", 10}, {"20s", 20}, {"30s", 30}, {"1m", 60}};
    QString _selectedTimer = "10s";
    int _roundDuration = 10;
    QPointer<fw::Timer> _roundTimer;
    int _timeLeft = 10;
    fw::AnimationController* _animationController = nullptr;
    fw::AnimationController* _pulseController = nullptr;
    fw::AnimationController* _confettiController = nullptr;
    std::vector<wingo::RecentResult> _recentResults;
    int _currentStreak = 0;
    int _bestStreak = 0;
    std::int64_t _gameCount = 0;
    std::int64_t _winCount = 0;

    // From the tap on a number until the round's result is shown (the debit and the
    // settlement included): no second round meanwhile. The round's own stake, as its
    // result shows it.
    bool roundActive_ = false;
    double roundStake_ = 0.0;
    // From the tap on a number until its draw: a page closed meanwhile leaves the round,
    // once its stake is taken, to be drawn and booked without it.
    std::shared_ptr<wingo::Round> round_;

    // The view.
    QStackedLayout* faces_ = nullptr;
    QWidget* topBar_ = nullptr;
    QToolButton* helpButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    QLabel* balanceValue_ = nullptr;
    QLabel* winRateValue_ = nullptr;
    QLabel* streakValue_ = nullptr;
    QLabel* bestValue_ = nullptr;
    std::vector<wingo::Chip*> timerChips_;
    QWidget* timerBox_ = nullptr;
    QLabel* timeLeftValue_ = nullptr;
    wingo::TimerRing* timerRing_ = nullptr;
    std::vector<wingo::Chip*> stakeChips_;
    wingo::Chip* customChip_ = nullptr;
    QStackedWidget* recentStack_ = nullptr;
    QWidget* recentRow_ = nullptr;
    QHBoxLayout* recentLayout_ = nullptr;
    std::vector<wingo::NumberCell*> cells_;
    QLabel* currentBetValue_ = nullptr;
    wingo::ConfettiView* confetti_ = nullptr;
    QPointer<QWidget> resultDialog_;
    QPointer<QWidget> customDialog_;
};

}  // namespace app
