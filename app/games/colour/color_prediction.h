#pragma once

// The colour prediction game: the player picks one of four colours and a stake and
// starts a ten-second countdown; then the stake is taken, a colour is drawn, and a
// correct pick pays twice the stake. Balance changes run in transactions on the
// player's document; each round appends one history entry.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "curve.h"
#include "models/user_model.h"
#include "page.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QStackedWidget;
class QBoxLayout;

namespace fw {
class AnimationController;
class Random;
class Timer;
}  // namespace fw

namespace app {

namespace color {
struct ColorRound;
}

struct ColorOption {
    QRgb color;
    QString name;
};

// The confetti of a won round: 100 light pastel circles and strips over the area.
class ColorPredictionConfettiPainter {
public:
    void paint(QPainter& p, QSizeF size, fw::Random& random) const;
};

class ColorConfettiLayer;
class ColorTile;
class CountdownRing;

class ColorPredictionGameScreen final : public fw::Page {
public:
    ColorPredictionGameScreen();
    ~ColorPredictionGameScreen() override;

    static const std::array<ColorOption, 4>& options();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> _getCurrentUser();
    QCoro::Task<> _fetchUserData();
    void _startTimer();
    QCoro::Task<> _playGame();
    // Takes the stake of the round being played from the stored balance. False when no
    // round may follow: the stake was refused or could not be taken, and nothing was written.
    QCoro::Task<bool> takeStake(std::shared_ptr<color::ColorRound> round);
    // Shows `record` after the page's own writes when its version is known; otherwise
    // (another writer came between) reads the record again.
    QCoro::Task<> followRecord(UserModel record);
    QCoro::Task<> _showGameResult(bool isWin, double amount);
    void _showSnackBar(const QString& text);

    QWidget* buildTitleBar();
    QWidget* buildLoading();
    QWidget* _buildWalletSection();
    QWidget* _buildBetSection();
    QWidget* _buildGameSection();
    QWidget* _buildRecentGamesSection();
    QWidget* _buildHistorySection();
    QWidget* _buildConfetti();
    QFrame* buildResultDialog(bool isWin, double amount);

    void cancelTimer();
    // The page closes: a round whose stake is taken or being taken is booked without it.
    void leaveRound();
    void onStakeEdited(const QString& text);
    // Brings every widget in line with the state.
    void refresh();
    void fillRecentLosses();
    void fillHistory();

    double balance_ = 0.0;
    std::int64_t stake_ = 100;
    std::optional<std::string> userId_;
    bool loading_ = true;
    std::optional<QRgb> resultColour_;
    std::optional<QRgb> selectedColour_;
    int countdown_ = 10;
    QPointer<fw::Timer> timer_;
    bool roundInProgress_ = false;
    std::vector<GameHistory> history_;
    cloud::Version historyVersion_ = 0;  // the record's version at which balance_ and history_ are the stored ones
    // The round being played, from its stake until the page itself books it.
    std::shared_ptr<color::ColorRound> round_;
    QStringList recentLosses_;
    fw::AnimationController* _animationController = nullptr;
    const fw::Curve _animation = fw::Curve::easeIn();
    bool confettiOn_ = false;

    QStackedWidget* body_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    QLabel* balanceLabel_ = nullptr;
    QList<QPushButton*> chips_;
    QLineEdit* stakeField_ = nullptr;
    CountdownRing* countdownRing_ = nullptr;
    QList<ColorTile*> tiles_;
    QPushButton* startButton_ = nullptr;
    QWidget* recentSection_ = nullptr;
    QBoxLayout* recentRow_ = nullptr;
    QWidget* historySection_ = nullptr;
    QBoxLayout* historyRows_ = nullptr;
    // What the two lists show now: they are built again only when that changes, not at
    // every tick of the countdown.
    std::optional<QStringList> shownLosses_;
    std::optional<std::vector<GameHistory>> shownHistory_;
    ColorConfettiLayer* confetti_ = nullptr;
};

}  // namespace app
