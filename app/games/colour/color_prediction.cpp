#include "games/colour/color_prediction.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "animation_controller.h"
#include "app_log.h"
#include "auth_client.h"
#include "clock.h"
#include "colors.h"
#include "database_client.h"
#include "delay.h"
#include "dialog_layer.h"
#include "format.h"
#include "games/colour/color_prediction_round.h"
#include "games/colour/color_prediction_widgets.h"
#include "models/wallet_balance.h"
#include "navigator.h"
#include "random.h"
#include "theme.h"
#include "timer.h"
#include "widgets/message_bars.h"
#include "widgets/page_scaffold.h"
#include "widgets/paint_helpers.h"
#include "widgets/text_label.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using cloud::DocumentSnapshot;

const QColor kPageTop(0x1A, 0x05, 0x2B);
constexpr int kColumnsWidth = 1100;
constexpr int kWideLayout = 1000;  // from this width the game stands beside the stakes

clients::CollectionReference users() { return clients::Database::instance().collection("users"); }

}  // namespace

// ---- the page ----

const std::array<ColorOption, 4>& ColorPredictionGameScreen::options() {
    static const std::array<ColorOption, 4> table{{
        {0xFFFF4444, QStringLiteral("Red")},
        {0xFF4CAF50, QStringLiteral("Green")},
        {0xFF2196F3, QStringLiteral("Blue")},
        {0xFFFFEB3B, QStringLiteral("Yellow")},
    }};
    return table;
}

ColorPredictionGameScreen::ColorPredictionGameScreen() : _animationController(new fw::AnimationController(500ms, this)) {
    setObjectName("colorPredictionScreen");
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* layout = tightLayout<QVBoxLayout>(0, this);
    layout->addWidget(buildTitleBar());

    body_ = new QStackedWidget;
    body_->addWidget(buildLoading());
    // Wide windows put the game beside the wallet and the stakes; narrow ones stack them.
    auto* columnsWidget = new QWidget;
    columns_ = new QBoxLayout(QBoxLayout::LeftToRight, columnsWidget);
    columns_->setContentsMargins(0, 0, 0, 0);
    columns_->setSpacing(16);
    auto* leftWidget = new QWidget;
    auto* left = tightLayout<QVBoxLayout>(16, leftWidget);
    left->addWidget(_buildWalletSection());
    left->addWidget(_buildBetSection());
    left->addWidget(_buildRecentGamesSection());
    left->addWidget(_buildHistorySection());
    left->addStretch(1);
    auto* rightWidget = new QWidget;
    auto* right = tightLayout<QVBoxLayout>(-1, rightWidget);
    right->addWidget(_buildGameSection());
    right->addStretch(1);
    columns_->addWidget(leftWidget, 1);
    columns_->addWidget(rightWidget, 1);
    body_->addWidget(scrollingColumn(columnsWidget, kColumnsWidth, QMargins(20, 8, 20, 24)));
    layout->addWidget(body_, 1);
    _buildConfetti();

    connect(this, &fw::Page::closed, this, [this] {
        // A countdown that has not ended never plays.
        cancelTimer();
        _animationController->stop();
        leaveRound();
    });

    refresh();
    _getCurrentUser();
}

ColorPredictionGameScreen::~ColorPredictionGameScreen() {
    cancelTimer();
    leaveRound();
}

void ColorPredictionGameScreen::leaveRound() {
    if (!round_) return;
    // The stake has been or is being taken: the round is drawn and booked without the page,
    // with the colour picked when it closed.
    const std::shared_ptr<color::ColorRound> round = std::move(round_);
    round->pageGone = true;
    if (round->stage != color::ColorRound::Stage::staked) return;
    round->pick = selectedColour_;
    color::drawAndBook(round);
}

void ColorPredictionGameScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint::opaqueBackdrop(p, QStringLiteral("colour-game-backdrop"), size(), [&](QPainter& q) {
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, kPageTop);
        fill.setColorAt(1, fw::colors::black);
        q.fillRect(rect(), fill);
    });
}

void ColorPredictionGameScreen::resizeEvent(QResizeEvent* event) {
    fw::Page::resizeEvent(event);
    columns_->setDirection(width() >= kWideLayout ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    confetti_->setGeometry(rect());
}

// ---- reading the player ----

QCoro::Task<> ColorPredictionGameScreen::_getCurrentUser() {
    const std::optional<clients::User> user = clients::Auth::instance().currentUser();
    if (!user) {
        // Closed on the next turn: the page is not on a navigator while it is made.
        fw::Clock::instance().singleShot(0ms, this, [this] {
            if (!isClosed() && navigator() && navigator()->top() == this) navigator()->pop();
        });
        co_return;
    }
    userId_ = user->uid;
    co_await guard(_fetchUserData());
}

QCoro::Task<> ColorPredictionGameScreen::_fetchUserData() {
    if (!userId_) co_return;
    try {
        const DocumentSnapshot doc = co_await guard(users().doc(*userId_).get());
        if (doc.exists) {
            UserModel model = UserModel::fromJson(doc.data, doc.id());
            balance_ = model.walletBalance;
            history_ = std::move(model.gameHistory);
            historyVersion_ = doc.version;
            loading_ = false;
            refresh();
        }
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Error fetching user data: %s", e.what());
        _showSnackBar(QStringLiteral("Error fetching user data"));
        loading_ = false;
        refresh();
    }
}

// ---- a round ----

void ColorPredictionGameScreen::cancelTimer() {
    if (!timer_) return;
    timer_->cancel();
    timer_->deleteLater();
    timer_ = nullptr;
}

void ColorPredictionGameScreen::_startTimer() {
    if (!selectedColour_) {
        _showSnackBar(QStringLiteral("Please select a color first!"));
        return;
    }
    cancelTimer();
    countdown_ = 10;
    roundInProgress_ = true;
    refresh();
    timer_ = fw::Clock::instance().periodic(1s, this, [this](fw::Timer& t) {
        if (countdown_ <= 0) {
            t.cancel();
            t.deleteLater();
            if (timer_ == &t) timer_ = nullptr;
            _playGame();
        } else {
            --countdown_;
        }
        refresh();
    });
}

QCoro::Task<> ColorPredictionGameScreen::_playGame() {
    roundInProgress_ = false;
    refresh();
    if (!selectedColour_) {
        _showSnackBar(QStringLiteral("Please select a color first!"));
        co_return;
    }
    const std::int64_t stake = stake_;
    const double amount = static_cast<double>(stake);
    if (stake <= 0) {
        _showSnackBar(QStringLiteral("Invalid bet amount"));
        co_return;
    }
    if (amount > balance_ || !userId_) {
        _showSnackBar(QStringLiteral("Insufficient balance"));
        co_return;
    }

    auto round = std::make_shared<color::ColorRound>();
    round->user.userId = *userId_;
    round->user.walletBalance = balance_;
    round->user.gameHistory = history_;
    round->user.listsVersion = historyVersion_;
    round->stake = amount;
    round->pick = selectedColour_;
    round_ = round;
    if (!co_await guard(takeStake(round))) {
        round_.reset();
        co_return;
    }
    co_await guard(fw::delay(800ms, this));

    // From here the page books the round itself; the pick is read at the draw.
    round_.reset();
    round->pick = selectedColour_;
    color::Outcome outcome = co_await guard(color::drawAndBook(round));
    if (outcome.notStored) {
        // The draw was not stored with the round, so it is not shown: the round stays open
        // in the store and is played at the next start.
        _showSnackBar(QStringLiteral("Error updating balance"));
        co_return;
    }
    const ColorOption& drawn = options()[static_cast<std::size_t>(outcome.drawn)];
    resultColour_ = drawn.color;
    if (outcome.creditFailed) _showSnackBar(QStringLiteral("Error updating balance"));
    // The stored balance and history, the new entry with them: the round's copy while
    // nobody else wrote meanwhile, else what a fresh read finds.
    co_await guard(followRecord(std::move(outcome.user)));
    if (outcome.won) {
        confettiOn_ = true;
        fw::Clock::instance().singleShot(3s, this, [this] {
            if (isClosed()) return;
            confettiOn_ = false;
            refresh();
        });
    } else {
        recentLosses_.prepend(drawn.name);
        while (recentLosses_.size() > 5) recentLosses_.removeLast();
    }
    refresh();
    _showGameResult(outcome.won, outcome.payout);
}

QCoro::Task<bool> ColorPredictionGameScreen::takeStake(std::shared_ptr<color::ColorRound> round) {
    std::optional<QString> refused;
    try {
        co_await guard(color::takeStake(round));
    } catch (const BalanceRefused& e) {
        // Spent elsewhere since the page read it: no round, nothing written.
        refused = dynamic_cast<const InsufficientBalance*>(&e) ? QStringLiteral("Insufficient balance")
                                                               : QStringLiteral("Error updating balance");
    } catch (const std::exception& e) {
        // No stake was taken, so no round is played: a win could not be paid out of nothing.
        qCWarning(app::lcApp, "Error updating balance: %s", e.what());
        _showSnackBar(QStringLiteral("Error updating balance"));
        co_return false;
    }
    if (refused) {
        _showSnackBar(*refused);
        co_await guard(_fetchUserData());
        co_return false;
    }
    if (round->user.listsVersion != 0) {
        // Nobody else wrote since the page's read: the stake's balance is all that changed.
        balance_ = round->user.walletBalance;
        historyVersion_ = round->user.listsVersion;
        refresh();
    } else {
        co_await guard(_fetchUserData());
        // The booking builds on what the page has read.
        round->user.walletBalance = balance_;
        round->user.gameHistory = history_;
        round->user.listsVersion = historyVersion_;
    }
    co_return true;
}

QCoro::Task<> ColorPredictionGameScreen::followRecord(UserModel record) {
    if (record.listsVersion == 0) {
        co_await guard(_fetchUserData());
        co_return;
    }
    balance_ = record.walletBalance;
    history_ = std::move(record.gameHistory);
    historyVersion_ = record.listsVersion;
    refresh();
}

// ---- the stake field ----

void ColorPredictionGameScreen::onStakeEdited(const QString& text) {
    if (text.isEmpty()) return;
    const std::string digits = text.toStdString();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Too large for the stake (or not a number at all): the stake stays as it was.
    if (error != std::errc() || end != digits.data() + digits.size()) return;
    stake_ = value;
    refresh();
}

// ---- the result dialog ----

QCoro::Task<> ColorPredictionGameScreen::_showGameResult(bool isWin, double amount) {
    QFrame* box = buildResultDialog(isWin, amount);
    auto* again = box->findChild<QPushButton*>("playAgainButton");
    auto* scale = new color::ScaleEffect;
    box->setGraphicsEffect(scale);
    box->setProperty("scale", 0.0);
    auto grow = [this, box, scale] {
        const double s = _animation.transform(_animationController->value());
        scale->setScale(s);
        box->setProperty("scale", s);
    };
    connect(_animationController, &fw::AnimationController::valueChanged, box, grow);

    fw::DialogLayer* layer = fw::DialogLayer::of(this);
    connect(again, &QPushButton::clicked, box, [layer, box] { layer->close(box, QVariant(true)); });
    QCoro::Task<std::optional<QVariant>> shown = layer->show(box, false);
    _animationController->forward(0.0);
    grow();
    const std::optional<QVariant> answer = co_await guard(std::move(shown));
    if (!answer) co_return;
    selectedColour_.reset();
    resultColour_.reset();
    refresh();
}

void ColorPredictionGameScreen::_showSnackBar(const QString& text) {
    if (isClosed()) return;
    bars::show(this, bars::floating(text, fw::colors::red800, QMargins(10, 10, 10, 10)));
}
}  // namespace app
