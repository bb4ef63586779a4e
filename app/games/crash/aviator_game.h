#pragma once

// The crash game: a plane climbs while a multiplier rises from 1.00x. The player stakes
// an amount with PLACE BET and takes stake x multiplier with CASH OUT before the round
// crashes; a crash loses the stake. While no stake is in play a demo flight climbs
// slowly to 5.00x and starts again.
//
// A round's life: the bet's bookkeeping (opening record, debit, "active_games" record)
// runs with the round held at 1.00x; only then does its 50 ms tick start, with the
// hidden crash rules and CASH OUT in force. Its end is booked in users/<uid> whole, in
// one transaction. A round still open when the page closes is booked as a crash. The
// writes book on the page's own copy of the record and read the stored lists only when
// another writer has changed the record since.

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth_client.h"
#include "games/crash/aviator_activity_panels.h"
#include "games/crash/aviator_round.h"
#include "models/user_model.h"
#include "page.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QHBoxLayout;
class QVBoxLayout;
class QScrollArea;

namespace fw {
class AnimationController;
class Timer;
}  // namespace fw

namespace app {

class ProgressIndicator;

namespace aviator {
class FlightArea;
}  // namespace aviator

class AviatorGameScreen final : public fw::Page {
public:
    AviatorGameScreen();
    ~AviatorGameScreen() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // ---- round engine ----
    QCoro::Task<> _getCurrentUser();
    QCoro::Task<> _fetchUserData();
    void enterDemoFlight();
    void _startDemoMode();
    void _runGameLoop();
    void onTick();
    void _resetGame();
    void armCrashTimer();
    QCoro::Task<> _placeBet(double amount);
    std::string _generateGameId();
    void _cashOut();
    void _gameCrash();
    QCoro::Task<> _processGameResult(bool won, double amount);
    void _showSuccessSnackbar(const QString& text);
    void _showErrorSnackbar(const QString& text);
    void _showWinSnackbar(double amount);
    void _showLoseSnackbar();
    void onClosed();
    [[nodiscard]] aviator::Round currentRound() const;
    [[nodiscard]] bool roundOpen() const { return !demo_ && !roundOver_; }

    // ---- activity panels ----
    QCoro::Task<> _fetchActivePlayers();
    void _setDefaultPlayers();
    QCoro::Task<> _fetchTopWinners();

    // ---- view ----
    void build();
    QWidget* _buildLoadingScreen();
    QWidget* _buildGameScreen();
    QWidget* _buildTopBar();
    QWidget* _buildGameArea();
    QWidget* _buildControlPanel();
    void _buildMultiplierHistory();
    QWidget* _buildLeaderboard();
    void _buildGameHistory();
    void refreshChips();
    void refreshLists();

    // State. The player model is shared with the writes in flight, which may outlive the page.
    std::optional<clients::User> currentUser_;
    std::shared_ptr<UserModel> model_;
    std::shared_ptr<aviator::WriteTurns> writeTurns_ = std::make_shared<aviator::WriteTurns>();
    double balance_ = 0.0;
    bool loading_ = true;
    bool flying_ = false;
    bool demo_ = true;
    bool roundOver_ = false;
    // The bet's bookkeeping is running: the round shows at 1.00x with no tick, no crash
    // rules and no CASH OUT until it has finished.
    bool betBusy_ = false;
    // Set when the page closes during the bet's bookkeeping, which then settles the round.
    std::shared_ptr<bool> betAbandoned_;
    bool closeHandled_ = false;
    QMetaObject::Connection closedConnection_;

    std::vector<aviator::ActivePlayer> activePlayers_;
    std::vector<aviator::TopWinner> topWinners_ = aviator::builtInWinners();

    fw::AnimationController* _planeAnimationController;
    fw::AnimationController* _cloudAnimationController;
    double planePhase_ = 0.0;
    double planeBob_ = 0.0;
    double multiplier_ = 1.0;
    double crashFactor_ = 1.0;
    double currentBet_ = 0.0;
    std::string gameId_;
    rounds::OpenRound open_;                // the store's record of the open or last round
    std::optional<rounds::InPlay> inPlay_;  // from the bet until the round's end is under way
    double _screenWidth = 0.0;
    double _screenHeight = 0.0;
    const std::vector<double> quickStakes_{5.0, 10.0, 25.0, 50.0, 100.0};
    double stake_ = 5.0;

    fw::Timer* tickTimer_;
    fw::Timer* crashTimer_;
    fw::Timer* restartTimer_;  // the 500 ms pause before the demo climbs again
    fw::Timer* returnTimer_;   // the 2 s after a round's end before the demo returns
    fw::Timer* refreshTimer_;  // ACTIVE BETS every 30 s

    // ---- widgets ----
    QStackedLayout* stack_ = nullptr;
    ProgressIndicator* loadingSpinner_ = nullptr;
    QWidget* scoreBox_ = nullptr;
    QLabel* winsLabel_ = nullptr;
    QLabel* lossesLabel_ = nullptr;
    QLabel* balanceLabel_ = nullptr;
    aviator::FlightArea* flightArea_ = nullptr;
    std::vector<QPushButton*> chips_;
    QLineEdit* stakeField_ = nullptr;
    QPushButton* placeBetButton_ = nullptr;
    ProgressIndicator* betSpinner_ = nullptr;
    QPushButton* cashOutButton_ = nullptr;
    QWidget* multiplierHistory_ = nullptr;
    QHBoxLayout* multiplierChips_ = nullptr;
    aviator::WinnersPanel* winnersPanel_ = nullptr;
    QWidget* gameHistory_ = nullptr;
    QVBoxLayout* gameHistoryCards_ = nullptr;
    // What the two lists were last built from, so they are rebuilt only when it changed.
    std::size_t shownMultipliers_ = static_cast<std::size_t>(-1);
    std::size_t shownHistory_ = static_cast<std::size_t>(-1);
    const UserModel* shownModel_ = nullptr;
};

}  // namespace app
