#include "games/number/wingo_game.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>

#include <algorithm>
#include <chrono>
#include <exception>

#include "animation_controller.h"
#include "app_log.h"
#include "auth_client.h"
#include "clock.h"
#include "database_client.h"
#include "delay.h"
#include "dialog_layer.h"
#include "games/number/wingo_widgets.h"
#include "models/wallet_balance.h"
#include "navigator.h"
#include "random.h"
#include "timer.h"
#include "widgets/message_bars.h"
#include "widgets/tight_layout.h"

namespace app {

using namespace std::chrono_literals;

// ---- opening and closing ----

WinGoScreen::WinGoScreen()
    : _animationController(new fw::AnimationController(std::chrono::seconds(_roundDuration), this)),
      _pulseController(new fw::AnimationController(1500ms, this)),
      _confettiController(new fw::AnimationController(3s, this)) {
    setObjectName("winGoScreen");
    setAttribute(Qt::WA_OpaquePaintEvent);

    faces_ = new QStackedLayout(this);
    faces_->addWidget(_buildLoadingView());
    auto* content = new QWidget;
    content->setObjectName("winGoContent");
    auto* column = tightLayout<QVBoxLayout>(0, content);
    column->addWidget(_buildTopBar());
    body_ = new QStackedWidget;
    body_->addWidget(buildGameView());
    body_->addWidget(buildHowToPlay());
    column->addWidget(body_, 1);
    faces_->addWidget(content);

    confetti_ = new wingo::ConfettiView(_confettiController, this);
    confetti_->setObjectName("confetti");

    connect(_animationController, &fw::AnimationController::valueChanged, this, [this] { refreshTimerBox(); });
    connect(_pulseController, &fw::AnimationController::valueChanged, this, [this] { refreshCells(); });
    connect(this, &fw::Page::closed, this, [this] { onClosed(); });
    _pulseController->repeat(true);

    refresh();
    _getCurrentUser();
}

WinGoScreen::~WinGoScreen() {
    // The base class reports the closing once this part is gone already: clean up here.
    disconnect(this, &fw::Page::closed, this, nullptr);
    onClosed();
}

void WinGoScreen::onClosed() {
    // A round whose stake has been taken is drawn and booked without the page; one whose
    // stake is still being taken is settled as soon as it has been.
    _stopTimer();
    if (const std::shared_ptr<wingo::Round> round = std::move(round_)) {
        // The page's copy is its last use here: handed over rather than copied.
        round->user = std::move(_currentUser);
        if (round->staked)
            wingo::settleAbandoned(round);
        else
            round->pageGone = true;
    }
    _animationController->stop();
    _pulseController->stop();
    _confettiController->stop();
    if (fw::DialogLayer* layer = fw::DialogLayer::find(this)) {
        if (resultDialog_) layer->close(resultDialog_.data());
        if (customDialog_) layer->close(customDialog_.data());
    }
}

void WinGoScreen::resizeEvent(QResizeEvent*) {
    confetti_->setGeometry(rect());
    confetti_->raise();
    // Side by side on a wide window, one column on a narrow one.
    if (columns_) columns_->setDirection(width() >= 900 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void WinGoScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor::fromRgba(0xFF4A148C));
    background.setColorAt(1, QColor::fromRgba(0xFF311B92));
    p.fillRect(rect(), background);
}

// ---- the record ----

QCoro::Task<> WinGoScreen::_getCurrentUser() {
    try {
        const std::optional<clients::User> user = clients::Auth::instance().currentUser();
        if (!user) {
            // Not yet on the navigator while it is being made: leave on the next turn.
            fw::Clock::instance().singleShot(0ms, this, [this] {
                if (!isClosed() && navigator() && navigator()->top() == this) navigator()->pop();
            });
            co_return;
        }
        _userId = user->uid;
        _currentUser.userId = _userId;
        co_await guard(_fetchUserData());
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Error getting current user: %s", e.what());
        _showErrorSnackbar("Authentication error");
    }
}

QCoro::Task<> WinGoScreen::_fetchUserData() {
    try {
        const cloud::DocumentSnapshot snapshot = co_await guard(clients::Database::instance().collection("users").doc(_userId).get());
        if (!snapshot.exists) {
            _showErrorSnackbar("User data not found");
            co_return;
        }
        _currentUser = UserModel::fromJson(snapshot.data, snapshot.id());
        _currentUser.listsVersion = snapshot.version;
        _balance = _currentUser.walletBalance;
        figuresFromHistory();
        _isLoading = false;
        refresh();
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Error fetching user data: %s", e.what());
        _showErrorSnackbar("Error fetching user data");
        _isLoading = false;
        refresh();
    }
}

void WinGoScreen::figuresFromHistory() {
    if (_currentUser.gameHistory.empty()) return;
    const wingo::HistoryFigures figures = wingo::figuresFrom(_currentUser.gameHistory);
    _gameCount = figures.games;
    _winCount = figures.wins;
    _bestStreak = std::max<int>(_bestStreak, static_cast<int>(figures.longestWinRun));
}

QCoro::Task<bool> WinGoScreen::_updateWalletBalance(QCoro::Task<double> change, const DocumentVersions* versions) {
    double balance = 0.0;
    try {
        balance = co_await guard(std::move(change));
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Error updating wallet balance: %s", e.what());
        _showErrorSnackbar(QString::fromUtf8(e.what()).contains("Insufficient balance") ? "Insufficient balance"
                                                                                        : "Error updating balance");
        co_return false;
    }
    co_await guard(followStoredChange(balance, *versions));
    co_return true;
}

QCoro::Task<> WinGoScreen::followStoredChange(double balance, DocumentVersions versions) {
    const cloud::Version known = versionAfterOwnWrite(_currentUser.listsVersion, versions);
    if (known == 0) {
        co_await guard(_fetchUserData());
        co_return;
    }
    _currentUser.walletBalance = balance;
    _currentUser.listsVersion = known;
    _balance = balance;
    refresh();
}

// ---- choosing ----

void WinGoScreen::chooseBet(double amount) {
    if (_isPlaying || roundActive_) return;
    _betAmount = amount;
    refresh();
}

void WinGoScreen::chooseTimer(const QString& label) {
    if (_isPlaying || roundActive_) return;
    for (const auto& [name, seconds] : _timerOptions) {
        if (name != label) continue;
        _selectedTimer = name;
        _roundDuration = seconds;
    }
    refresh();
}

QCoro::Task<> WinGoScreen::_showCustomAmountDialog() {
    if (_isPlaying || roundActive_ || customDialog_) co_return;
    fw::DialogLayer* layer = fw::DialogLayer::of(this);
    QLineEdit* field = nullptr;
    QWidget* box = buildCustomAmountDialog(field);
    customDialog_ = box;

    auto confirm = [this, layer, box, field] {
        const wingo::CustomAmount amount = wingo::parseCustomAmount(field->text());
        if (amount.kind == wingo::CustomAmount::Kind::Invalid) {
            bars::show(this, bars::square("Please enter a valid amount"));
        } else if (amount.kind == wingo::CustomAmount::Kind::Accepted) {
            chooseBet(amount.value);
        }
        layer->close(box);
    };
    connect(box->findChild<QPushButton*>("customConfirm"), &QPushButton::clicked, box, confirm);
    connect(field, &QLineEdit::returnPressed, box, confirm);
    connect(box->findChild<QPushButton*>("customCancel"), &QPushButton::clicked, box, [layer, box] { layer->close(box); });

    auto shown = layer->show(box, true);
    field->setFocus();
    // Asked again once the dialog has settled in, as the layer may take the focus meanwhile.
    fw::Clock::instance().singleShot(100ms, field, [field] { field->setFocus(); });
    co_await guard(std::move(shown));
}

// ---- a round ----

QCoro::Task<> WinGoScreen::_selectNumber(int number) {
    if (_isPlaying || roundActive_) {
        _showErrorSnackbar("Game in progress");
        co_return;
    }
    if (_balance < _betAmount) {
        _showErrorSnackbar("Insufficient balance");
        co_return;
    }
    // One debit per round: no other round starts until this one has been settled.
    roundActive_ = true;
    auto round = std::make_shared<wingo::Round>();
    round->user.userId = _userId;  // the page's copy goes to the round only should the page close
    round->selectedNumber = number;
    round->stake = _betAmount;
    round_ = round;
    refresh();
    const bool debited = co_await guard(_updateWalletBalance(wingo::takeStake(round), &round->stakeVersions));
    if (!debited) {
        round_.reset();
        roundActive_ = false;
        refresh();
        co_return;
    }
    roundStake_ = round->stake;
    _selectedNumber = number;
    _generatedNumber.reset();
    _startTimer();
}

void WinGoScreen::_startTimer() {
    if (_isPlaying) {
        _showErrorSnackbar("Game in progress");
        return;
    }
    _timeLeft = _roundDuration;
    _isPlaying = true;
    _animationController->setDuration(std::chrono::seconds(_roundDuration));
    _animationController->reset();
    _animationController->forward();
    _roundTimer = fw::Clock::instance().periodic(1s, this, [this](fw::Timer&) { onTick(); });
    refresh();
}

void WinGoScreen::onTick() {
    if (isClosed()) {
        _stopTimer();
    } else if (_timeLeft >= 1) {
        --_timeLeft;
        refreshTimerBox();
    } else {
        _generateResult();
    }
}

void WinGoScreen::_stopTimer() {
    if (_roundTimer) {
        _roundTimer->cancel();
        _roundTimer->deleteLater();
        _roundTimer.clear();
    }
    if (!isClosed()) {
        _isPlaying = false;
        refresh();
    }
}

QCoro::Task<> WinGoScreen::_generateResult() {
    _stopTimer();
    if (!_selectedNumber || !round_) {
        roundActive_ = false;
        refresh();
        co_return;
    }
    // Should the page close in this pause, the round is drawn and booked without it.
    co_await guard(fw::delay(500ms, this));
    // From here the page books the round itself: drawn, its result stored with it, then
    // booked, before the page shows any of it.
    const std::shared_ptr<wingo::Round> round = std::move(round_);
    const int selected = round->selectedNumber;
    const double stake = round->stake;
    // The copy goes to the booking and comes back with it: a long history is not copied.
    round->user = std::move(_currentUser);
    wingo::Settlement settlement = co_await guard(wingo::drawAndSettle(round));
    _currentUser = std::move(settlement.user);
    const double winnings = settlement.winnings;
    const bool win = winnings > 0;
    if (settlement.error) {
        // Nothing was paid or recorded, so nothing is shown, counted or celebrated: the round
        // ends here with the failure said (it stays open in the store for the next start).
        qCWarning(app::lcApp, "Error saving game history: %s", settlement.error->c_str());
        _showErrorSnackbar("Error updating balance");
        roundActive_ = false;
        refresh();
        co_return;
    }
    _generatedNumber = settlement.generatedNumber;
    ++_gameCount;
    if (win) {
        ++_winCount;
        ++_currentStreak;
        _bestStreak = std::max(_bestStreak, _currentStreak);
        _confettiController->forward(0.0);
    } else {
        _currentStreak = 0;
    }
    // The booking's history and balance are the stored ones, others' entries with them.
    figuresFromHistory();
    if (win) _balance = _currentUser.walletBalance;

    wingo::RecentResult recent;
    recent.selectedNumber = selected;
    recent.generatedNumber = *_generatedNumber;
    recent.betAmount = stake;
    recent.winnings = winnings;
    recent.timestamp = QDateTime::currentDateTime();
    wingo::addRecentResult(_recentResults, recent);
    refreshRecentResults();

    roundActive_ = false;
    refresh();
    co_await guard(_showGameResultDialog(win ? "YOU WIN! 🎉" : "TRY AGAIN! 🎲", winnings));
}

// ---- messages and dialogs ----

void WinGoScreen::_showErrorSnackbar(const QString& message) {
    if (isClosed()) return;
    fw::MessageBar::Options bar = bars::floating(message, QColor::fromRgba(0xFFC62828), QMargins(16, 16, 16, 16));
    bar.icon = "error_outline";
    bar.fontPixelSize = 16;
    bar.duration = 2s;
    bars::show(this, bar);
}

QCoro::Task<> WinGoScreen::_showGameResultDialog(const QString& title, double winnings) {
    if (isClosed()) co_return;
    fw::DialogLayer* layer = fw::DialogLayer::of(this);
    QWidget* box = buildResultDialog(title, winnings);
    resultDialog_ = box;
    connect(box->findChild<QPushButton*>("playAgainButton"), &QPushButton::clicked, box, [this, layer, box] {
        layer->close(box);
        _selectedNumber.reset();
        _generatedNumber.reset();
        refresh();
    });
    auto shown = layer->show(box, false);
    co_await guard(std::move(shown));
}

}  // namespace app
