#include "games/crash/aviator_game.h"

#include <QDebug>
#include <QStackedLayout>

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "animation_controller.h"
#include "app_log.h"
#include "clock.h"
#include "colors.h"
#include "database_client.h"
#include "error.h"
#include "format.h"
#include "games/crash/aviator_game_painters.h"
#include "ids.h"
#include "models/wallet_balance.h"
#include "random.h"
#include "timer.h"
#include "widgets/message_bars.h"
#include "widgets/money_text.h"

namespace app {
namespace {

using namespace std::chrono_literals;

void logError(const char* prefix, const std::exception& e) {
    qCDebug(app::lcApp).noquote() << QString::fromUtf8(prefix) + QString::fromUtf8(e.what());
}

}  // namespace

AviatorGameScreen::AviatorGameScreen()
    : _planeAnimationController(new fw::AnimationController(1500ms, this)),
      _cloudAnimationController(new fw::AnimationController(30s, this)),
      tickTimer_(new fw::Timer(this)),
      crashTimer_(new fw::Timer(this)),
      restartTimer_(new fw::Timer(this)),
      returnTimer_(new fw::Timer(this)),
      refreshTimer_(new fw::Timer(this)) {
    setObjectName("aviatorGameScreen");
    connect(tickTimer_, &fw::Timer::timeout, this, [this] { onTick(); });
    connect(crashTimer_, &fw::Timer::timeout, this, [this] { _gameCrash(); });
    connect(restartTimer_, &fw::Timer::timeout, this, [this] { _runGameLoop(); });
    connect(returnTimer_, &fw::Timer::timeout, this, [this] { _resetGame(); });
    connect(refreshTimer_, &fw::Timer::timeout, this, [this] {
        if (isClosed()) {
            refreshTimer_->cancel();
            return;
        }
        _fetchActivePlayers();
    });
    // The page's own destructor settles instead once it has begun (see ~AviatorGameScreen).
    closedConnection_ = connect(this, &fw::Page::closed, this, [this] { onClosed(); });

    stack_ = new QStackedLayout(this);
    stack_->addWidget(_buildLoadingScreen());
    stack_->addWidget(_buildGameScreen());

    _getCurrentUser();
    _planeAnimationController->repeat(true);
    _cloudAnimationController->repeat(false);
    fw::Clock::instance().singleShot(1s, this, [this] {
        if (isClosed()) return;
        _fetchActivePlayers();
        _fetchTopWinners();
        refreshTimer_->start(30s, fw::Timer::Mode::Periodic);
    });
    _startDemoMode();
}

AviatorGameScreen::~AviatorGameScreen() {
    // fw::Page emits closed() from its own destructor, when this part is gone already.
    disconnect(closedConnection_);
    onClosed();
}

void AviatorGameScreen::onClosed() {
    if (closeHandled_) return;
    closeHandled_ = true;
    _planeAnimationController->stop();
    _cloudAnimationController->stop();
    for (fw::Timer* t : {tickTimer_, crashTimer_, restartTimer_, returnTimer_, refreshTimer_}) t->cancel();
    if (betBusy_) {
        // The bookkeeping runs on and settles the round once its writes are done.
        if (betAbandoned_) *betAbandoned_ = true;
    } else if (roundOpen()) {
        // A round in flight ends here: booked as a crash at the multiplier it reached.
        // Detached, and touching nothing of the page.
        aviator::settleAbandoned(currentRound(), multiplier_);
    }
    inPlay_.reset();
}

aviator::Round AviatorGameScreen::currentRound() const {
    aviator::Round round;
    if (currentUser_) round.uid = currentUser_->uid;
    round.model = model_;
    round.turns = writeTurns_;
    round.gameId = gameId_;
    round.bet = currentBet_;
    round.open = open_;
    return round;
}

// ---- the player ----

QCoro::Task<> AviatorGameScreen::_getCurrentUser() {
    currentUser_ = clients::Auth::instance().currentUser();
    if (currentUser_) co_await guard(_fetchUserData());
    loading_ = false;
    build();
}

QCoro::Task<> AviatorGameScreen::_fetchUserData() {
    const std::string uid = currentUser_->uid;
    const clients::DocumentReference ref = clients::Database::instance().collection("users").doc(uid);
    try {
        const cloud::DocumentSnapshot snapshot = co_await guard(ref.get());
        if (!snapshot.exists) throw cloud::Error(cloud::code::kNotFound, "No user document: users/" + uid);
        model_ = std::make_shared<UserModel>(UserModel::fromJson(snapshot.data, uid));
        // The record as read: the writes book on the model's lists while nobody else writes.
        model_->listsVersion = snapshot.version;
        balance_ = model_->walletBalance;
        build();
    } catch (const std::exception& e) {
        logError("Error fetching user data: ", e);
    }
}

// ---- flight ----

// The plane back at the start of a demo flight.
void AviatorGameScreen::enterDemoFlight() {
    demo_ = true;
    flying_ = true;
    roundOver_ = false;
    planePhase_ = 0.0;
    planeBob_ = 0.0;
    multiplier_ = 1.0;
}

void AviatorGameScreen::_startDemoMode() {
    enterDemoFlight();
    _runGameLoop();
}

void AviatorGameScreen::_runGameLoop() {
    planePhase_ = 0.0;
    multiplier_ = 1.0;
    crashFactor_ = 1.0;
    build();
    tickTimer_->start(aviator::kTickInterval, fw::Timer::Mode::Periodic);
}

void AviatorGameScreen::onTick() {
    planePhase_ += 2.0;
    planeBob_ = std::sin(planePhase_ * 0.02) * 30.0;
    fw::Random& random = fw::Random::instance();
    multiplier_ += demo_ ? aviator::kDemoIncrement : aviator::roundIncrement(random);
    crashFactor_ = aviator::crashFactor(multiplier_);
    if (demo_ && multiplier_ > aviator::kDemoTop) {
        _resetGame();
        return;
    }
    // No crash rule while the bet's bookkeeping runs (its tick is stopped then anyway).
    if (demo_ || roundOver_ || betBusy_) {
        build();
        return;
    }
    const bool crashes = aviator::crashesThisTick(multiplier_, random);
    build();
    if (crashes) _gameCrash();
}

void AviatorGameScreen::_resetGame() {
    tickTimer_->cancel();
    crashTimer_->cancel();
    enterDemoFlight();
    build();
    restartTimer_->start(500ms);
}

void AviatorGameScreen::armCrashTimer() {
    crashTimer_->cancel();
    crashTimer_->start(aviator::crashDelay(fw::Random::instance()));
}

// ---- a round ----

std::string AviatorGameScreen::_generateGameId() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return aviator::makeGameId(std::chrono::duration_cast<std::chrono::milliseconds>(now).count(), fw::Random::instance());
}

QCoro::Task<> AviatorGameScreen::_placeBet(double amount) {
    // PLACE BET is disabled while a round is open; a second press cannot open another.
    if (betBusy_ || (flying_ && !demo_)) co_return;
    if (!aviator::isPlayableStake(amount)) {
        _showErrorSnackbar("Please enter a bet amount greater than 0.");
        co_return;
    }
    if (balance_ < amount) {
        _showErrorSnackbar("Insufficient balance to place this bet!");
        co_return;
    }
    gameId_ = _generateGameId();
    open_ = rounds::begin(currentUser_ ? currentUser_->uid : std::string(), aviator::kGameType, amount);
    open_.gameId = gameId_;
    if (currentUser_) open_.activeGameId = cloud::randomAlphanumeric(cloud::kDocumentIdLength);
    // Nothing left over from the demo or from the last round may move or end this one:
    // the demo's tick, its pending restart and the pending return to the demo all stop.
    tickTimer_->cancel();
    crashTimer_->cancel();
    restartTimer_->cancel();
    returnTimer_->cancel();
    currentBet_ = amount;
    demo_ = false;
    flying_ = true;
    roundOver_ = false;
    planePhase_ = 0.0;
    planeBob_ = 0.0;
    multiplier_ = 1.0;
    crashFactor_ = 1.0;
    betBusy_ = true;
    inPlay_.emplace();
    auto abandoned = std::make_shared<bool>(false);
    betAbandoned_ = abandoned;
    build();

    bool failed = false, refused = false;
    try {
        co_await guard(aviator::openRound(currentRound(), abandoned));
    } catch (const InsufficientBalance&) {
        // Spent elsewhere since the page read it: the stored balance decides.
        refused = true;
    } catch (const std::exception&) {
        failed = true;
    }
    betBusy_ = false;
    betAbandoned_.reset();
    if (refused || failed) {
        inPlay_.reset();
        // The page's copy was out of date: show what is stored.
        if (refused && currentUser_) co_await guard(_fetchUserData());
        build();
        _showErrorSnackbar(refused ? "Insufficient balance to place this bet!" : "Error processing bet. Please try again.");
        // Back to the demo rather than a round that can never start.
        _resetGame();
        co_return;
    }
    if (model_) balance_ = model_->walletBalance;
    if (currentUser_) _fetchActivePlayers();
    build();
    _runGameLoop();
    armCrashTimer();
    _showSuccessSnackbar("Bet placed: " + rupees(amount, 0));
}

void AviatorGameScreen::_cashOut() {
    if (!flying_ || demo_ || roundOver_ || betBusy_) return;
    crashTimer_->cancel();
    tickTimer_->cancel();
    const double payout = currentBet_ * multiplier_;
    roundOver_ = true;
    build();
    _processGameResult(true, payout);  // holds the round until it is booked
    inPlay_.reset();
    returnTimer_->start(2s);
}

void AviatorGameScreen::_gameCrash() {
    if (roundOver_ || demo_ || betBusy_) return;
    tickTimer_->cancel();
    crashTimer_->cancel();
    roundOver_ = true;
    flying_ = false;
    build();
    _processGameResult(false, 0.0);  // holds the round until it is booked
    inPlay_.reset();
    returnTimer_->start(2s);
}

QCoro::Task<> AviatorGameScreen::_processGameResult(bool won, double amount) {
    if (!model_) {
        if (!won) _showLoseSnackbar();
        co_return;
    }
    // The result is stored with the round before the page says anything of it, then booked
    // with the round's "active_games" record closed in the same commit.
    const aviator::Ending ending = co_await guard(aviator::endRound(currentRound(), won, multiplier_, amount));
    if (!won && ending.stored) _showLoseSnackbar();
    if (!ending.stored || ending.error) {
        if (ending.error) logError("Error processing game result: ", std::runtime_error(*ending.error));
        _showErrorSnackbar("Error updating game history");
        co_return;
    }
    if (currentUser_) _fetchActivePlayers();
    balance_ = model_->walletBalance;
    if (won) _showWinSnackbar(amount);
    build();
}

// ---- message bars ----

namespace {

void showBar(QWidget* page, const QString& text, const QColor& background, fw::Clock::Duration duration) {
    bars::show(page, bars::square(text, background, duration));
}

}  // namespace

void AviatorGameScreen::_showSuccessSnackbar(const QString& text) { showBar(this, text, fw::colors::green, 2s); }

void AviatorGameScreen::_showErrorSnackbar(const QString& text) { showBar(this, text, fw::colors::red, 3s); }

void AviatorGameScreen::_showWinSnackbar(double amount) { showBar(this, "You won " + rupees(amount) + "!", fw::colors::green, 3s); }

void AviatorGameScreen::_showLoseSnackbar() { showBar(this, "Better luck next time!", fw::colors::orange800, 3s); }

}  // namespace app
