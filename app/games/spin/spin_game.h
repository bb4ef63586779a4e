#pragma once

// The fortune wheel: the player stakes an amount and spins a wheel of seven segments;
// the segment drawn pays the stake times its multiplier. The stake is taken when the
// spin starts and the payout added when the wheel stops, each in a transaction on the
// player's document; every spin appends one history entry.

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database_client.h"
#include "format.h"
#include "models/user_model.h"
#include "page.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QBoxLayout;

namespace clients {
class AudioPlayer;
}

namespace fw {
class AnimationController;
}

namespace app {

namespace spin {
struct SpinRound;
}

class SpinWheelView;
class SpinOverlay;

class SpinGameScreen final : public fw::Page {
public:
    SpinGameScreen();
    ~SpinGameScreen() override;

    // The wheel's present rotation (degrees, clockwise) and the rest angle of the spin.
    [[nodiscard]] double rotationAngle() const { return _rotationAngle; }
    [[nodiscard]] double targetAngle() const { return _targetAngle; }
    [[nodiscard]] int resultIndex() const { return _resultIndex; }
    [[nodiscard]] bool isSpinning() const { return _isSpinning; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> _initializeUser();
    // Reads the record into the balance and the history (a missing document changes nothing).
    QCoro::Task<> readRecord();
    void _setupAnimations();
    QCoro::Task<> _loadSounds();

    QCoro::Task<> _spinWheel();
    int _getWeightedRandomSegment();
    QCoro::Task<> _onSpinComplete();
    QCoro::Task<> _showResultDialog(GameHistory entry, double amount, double value);
    QCoro::Task<> _showHistoryDialog();
    static QString _formatDateTime(const fw::Format::TimePoint& time);
    void _showMessage(const QString& text);

    QWidget* _buildAppBar();
    QWidget* _buildWalletInfo();
    QWidget* _buildBetInput();
    QWidget* _buildQuickBetButtons();
    QWidget* _buildGameWheel();
    QWidget* _buildConfetti();
    QWidget* _buildSpinButton();

    void onSnapshot(const cloud::DocumentSnapshot& snapshot);
    // The page closes: a spin whose stake is taken or being taken is booked without it.
    void leaveSpin();
    void onTick();
    // Brings every widget in line with the state.
    void refresh();

    bool _isSpinning = false;
    double _walletBalance = 0.0;
    std::vector<GameHistory> _gameHistory;
    cloud::Version historyVersion_ = 0;  // the record's version at which _gameHistory is the stored one
    std::optional<std::string> uid_;
    QLineEdit* _betController = nullptr;
    const std::vector<double> _quickBets{50, 100, 200, 500};
    double _lastBet = 0.0;
    int _resultIndex = 0;
    double _targetAngle = 0.0;
    double _rotationAngle = 0.0;
    bool _showConfetti = false;
    fw::AnimationController* _controller = nullptr;
    std::unique_ptr<clients::AudioPlayer> _audioPlayer;
    clients::ListenerRegistration listener_;
    // The spin under way, from its stake until its booking begins.
    std::shared_ptr<spin::SpinRound> round_;

    QLabel* balanceLabel_ = nullptr;
    QPushButton* spinButton_ = nullptr;
    SpinWheelView* wheel_ = nullptr;
    QWidget* playArea_ = nullptr;
    QBoxLayout* playLayout_ = nullptr;
    SpinOverlay* busyOverlay_ = nullptr;
    SpinOverlay* confetti_ = nullptr;
};

}  // namespace app
