#include "games/colour/color_prediction.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsEffect>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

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
#include "icons.h"
#include "models/wallet_balance.h"
#include "navigator.h"
#include "pseudo_random.h"
#include "random.h"
#include "theme.h"
#include "timer.h"
#include "widgets/loading_view.h"
#include "widgets/message_bars.h"
#include "widgets/page_controls.h"
#include "widgets/page_scaffold.h"
#include "widgets/paint_helpers.h"
#include "widgets/progress_indicator.h"
#include "widgets/text_label.h"
#include "widgets/transparent_scroll_area.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using cloud::Array;
using cloud::DocumentSnapshot;
using cloud::Map;
using cloud::Value;

const std::int64_t kStakes[] = {100, 200, 500, 1000};
const QColor kPageTop(0x1A, 0x05, 0x2B);
const QColor kCard(0xFF, 0xFF, 0xFF, 0x12);
const QColor kDialog(0x1A, 0x1A, 0x1A);
constexpr int kColumnsWidth = 1100;
constexpr int kWideLayout = 1000;  // from this width the game stands beside the stakes
constexpr int kTilesWidth = 440;

QFrame* card(const QString& name) {
    auto* box = new QFrame;
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 18px; }")
                           .arg(name, css(kCard), css(fw::colors::white12)));
    return box;
}

clients::CollectionReference users() { return clients::Database::instance().collection("users"); }

QString nameOf(std::optional<QRgb> colour) {
    if (!colour) return {};
    for (const ColorOption& o : ColorPredictionGameScreen::options())
        if (o.color == *colour) return o.name;
    return {};
}

QColor colourNamed(const QString& name) {
    for (const ColorOption& o : ColorPredictionGameScreen::options())
        if (o.name == name) return QColor::fromRgba(o.color);
    return fw::colors::grey;
}

// A filled circle of one colour.
class Dot final : public QWidget {
public:
    Dot(const QColor& colour, int diameter) : colour_(colour) { setFixedSize(diameter, diameter); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(fw::colors::white38, 1));
        p.setBrush(colour_);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor colour_;
};

// Scales what it is set on about its centre: the result dialog grows in with it.
class ScaleEffect final : public QGraphicsEffect {
public:
    void setScale(double scale) {
        scale_ = scale;
        update();
    }

protected:
    void draw(QPainter* p) override {
        if (scale_ <= 0) return;
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
        const QRectF box(offset, picture.deviceIndependentSize());
        p->save();
        p->translate(box.center());
        p->scale(scale_, scale_);
        p->translate(-box.center());
        p->drawPixmap(offset, picture);
        p->restore();
    }

private:
    double scale_ = 0.0;
};

}  // namespace

// ---- painted parts ----

void ColorPredictionConfettiPainter::paint(QPainter& p, QSizeF size, fw::Random& random) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 100; ++i) {
        const double x = random.nextDouble() * size.width();
        const double y = random.nextDouble() * size.height();
        const int alpha = 200 + random.nextInt(55);
        const int red = 150 + random.nextInt(105), green = 150 + random.nextInt(105), blue = 150 + random.nextInt(105);
        const double s = 2 + 6 * random.nextDouble();
        p.setBrush(QColor(red, green, blue, alpha));
        if (random.nextBool())
            p.drawEllipse(QPointF(x, y), s / 2, s / 2);
        else
            p.drawRect(QRectF(x - s / 2, y - 1.5 * s, s, 3 * s));
    }
    p.restore();
}

// Covers the whole page above everything and lets every click through. The scatter is
// laid out anew at each rebuild of the page, not at every repaint.
class ColorConfettiLayer final : public QWidget {
public:
    explicit ColorConfettiLayer(QWidget* page) : QWidget(page) {
        setObjectName("colorConfetti");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void reseed() {
        static fw::PseudoRandom seeds;
        seed_ = static_cast<std::uint64_t>(seeds.nextDouble() * 9007199254740992.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fw::PseudoRandom random(seed_);
        ColorPredictionConfettiPainter().paint(p, size(), random);
    }

private:
    std::uint64_t seed_ = 1;
};

// The countdown circle; its text is the number shown.
class CountdownRing final : public QLabel {
public:
    CountdownRing() {
        setObjectName("countdown");
        setFixedSize(90, 90);
        setAlignment(Qt::AlignCenter);
        setFont(paint::font(34, QFont::Bold));
    }
    void setValue(int value) {
        value_ = value;
        setText(QString::number(value));
        update();
    }
    [[nodiscard]] QColor colour() const { return value_ >= 6 ? fw::colors::green : value_ >= 3 ? fw::colors::orange : fw::colors::red; }

protected:
    void paintEvent(QPaintEvent*) override {
        // Eleven looks, one per number: each drawn once (the arc and the shaped digits
        // cost more than copying them).
        QPainter p(this);
        const QString key = QStringLiteral("countdown|%1|%2").arg(value_).arg(font().key());
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) { drawRing(q); }));
    }

private:
    void drawRing(QPainter& p) const {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = colour();
        const QRectF ring = QRectF(rect()).adjusted(4, 4, -4, -4);
        p.setPen(QPen(fw::Theme::withOpacity(c, 0.25), 6));
        p.setBrush(fw::Theme::withOpacity(c, 0.12));
        p.drawEllipse(ring);
        p.setPen(QPen(c, 6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(ring, 90 * 16, static_cast<int>(-360 * 16 * std::clamp(value_, 0, 10) / 10.0));
        p.setPen(c);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

    int value_ = 10;
};

// One colour to pick: filled with its colour and named in capitals; the pick has a white
// border and a glow in its own colour.
class ColorTile final : public QPushButton {
public:
    explicit ColorTile(const ColorOption& option) : option_(option) {
        setObjectName("colorTile" + option.name);
        setText(option.name.toUpper());
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(90);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    [[nodiscard]] QRgb colour() const { return option_.color; }
    void setSelected(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        setProperty("selected", selected);
        if (selected) {
            auto* glow = new QGraphicsDropShadowEffect;
            glow->setColor(fw::Theme::withOpacity(QColor::fromRgba(option_.color), 0.8));
            glow->setBlurRadius(24);
            glow->setOffset(0, 0);
            setGraphicsEffect(glow);
        } else {
            setGraphicsEffect(nullptr);
        }
        update();
    }
    [[nodiscard]] bool isSelected() const { return selected_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return static_cast<int>(w / 1.3); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        // Keeps the tile's 1.3 : 1 shape within the grid.
        setFixedHeight(std::max(60, static_cast<int>(width() / 1.3)));
    }
    void paintEvent(QPaintEvent*) override {
        // Drawn once per look: its shaped name costs more than copying the tile.
        QPainter p(this);
        const QString key = QStringLiteral("colour-tile|%1|%2|%3").arg(option_.color).arg(text()).arg(selected_);
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) { drawTile(q); }));
    }

private:
    void drawTile(QPainter& p) const {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(selected_ ? QPen(fw::colors::white, 3) : Qt::NoPen);
        p.setBrush(QColor::fromRgba(option_.color));
        p.drawRoundedRect(box, 16, 16);
        p.setPen(option_.color == 0xFFFFEB3B ? fw::colors::black87 : fw::colors::white);
        p.setFont(paint::font(20, QFont::Bold, 2));
        p.drawText(box, Qt::AlignCenter, text());
    }

    ColorOption option_;
    bool selected_ = false;
};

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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildTitleBar());

    body_ = new QStackedWidget;
    body_->addWidget(_buildLoading());
    // Wide windows put the game beside the wallet and the stakes; narrow ones stack them.
    auto* columnsWidget = new QWidget;
    columns_ = new QBoxLayout(QBoxLayout::LeftToRight, columnsWidget);
    columns_->setContentsMargins(0, 0, 0, 0);
    columns_->setSpacing(16);
    auto* leftWidget = new QWidget;
    auto* left = new QVBoxLayout(leftWidget);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(16);
    left->addWidget(_buildWalletSection());
    left->addWidget(_buildBetSection());
    left->addWidget(_buildRecentGamesSection());
    left->addWidget(_buildHistorySection());
    left->addStretch(1);
    auto* rightWidget = new QWidget;
    auto* right = new QVBoxLayout(rightWidget);
    right->setContentsMargins(0, 0, 0, 0);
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
    if (!co_await guard(_takeStake(round))) {
        round_.reset();
        co_return;
    }
    co_await guard(fw::delay(800ms, this));

    // From here the page books the round itself; the pick is read at the draw.
    round_.reset();
    round->pick = selectedColour_;
    color::Outcome outcome = co_await guard(color::drawAndBook(round));
    const ColorOption& drawn = options()[static_cast<std::size_t>(outcome.drawn)];
    resultColour_ = drawn.color;
    if (outcome.creditFailed) _showSnackBar(QStringLiteral("Error updating balance"));
    // The stored balance and history, the new entry with them: the round's copy while
    // nobody else wrote meanwhile, else what a fresh read finds.
    co_await guard(_followRecord(std::move(outcome.user)));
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

QCoro::Task<bool> ColorPredictionGameScreen::_takeStake(std::shared_ptr<color::ColorRound> round) {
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

QCoro::Task<> ColorPredictionGameScreen::_followRecord(UserModel record) {
    if (record.listsVersion == 0) {
        co_await guard(_fetchUserData());
        co_return;
    }
    balance_ = record.walletBalance;
    history_ = std::move(record.gameHistory);
    historyVersion_ = record.listsVersion;
    refresh();
}

// ---- the result dialog ----

QCoro::Task<> ColorPredictionGameScreen::_showGameResult(bool isWin, double amount) {
    const QString selectedName = nameOf(selectedColour_);
    const QString resultName = nameOf(resultColour_);

    auto* box = new QFrame;
    box->setObjectName("colorResultDialog");
    box->setFixedWidth(340);
    box->setStyleSheet(QStringLiteral("QFrame#colorResultDialog { background: %1; border: 1px solid %2; border-radius: 20px; }")
                           .arg(css(kDialog), css(fw::colors::white12)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    auto* title = textLabel(isWin ? QStringLiteral("🎉 WINNER! 🎉") : QStringLiteral("Try Again!"), 24, QFont::Bold,
                            isWin ? fw::colors::amber : fw::colors::white);
    title->setObjectName("resultTitle");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    if (isWin) {
        auto* line = textLabel("YOU WON", 16, QFont::DemiBold, fw::colors::white70, 2);
        line->setObjectName("resultYouWon");
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
    }
    auto* panel = new QFrame;
    panel->setObjectName("resultPanel");
    panel->setStyleSheet(QStringLiteral("QFrame#resultPanel { background: %1; border-radius: 14px; }")
                             .arg(css(isWin ? fw::colors::green : fw::colors::red)));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 14, 16, 14);
    auto* panelText = textLabel(isWin ? QStringLiteral("₹") + fw::Format::fixed(amount, 2) : QStringLiteral("Winning Color: ") + resultName,
                                isWin ? 30 : 20, QFont::Bold, fw::colors::white);
    panelText->setObjectName("resultBox");
    panelText->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(panelText);
    column->addWidget(panel);
    if (!isWin) {
        auto* versus = new QHBoxLayout;
        versus->setSpacing(12);
        versus->addStretch(1);
        versus->addWidget(new Dot(selectedColour_ ? QColor::fromRgba(*selectedColour_) : fw::colors::grey, 25));
        versus->addWidget(textLabel("VS", 14, QFont::Bold, fw::colors::white70));
        versus->addWidget(new Dot(resultColour_ ? QColor::fromRgba(*resultColour_) : fw::colors::grey, 25));
        versus->addStretch(1);
        column->addLayout(versus);
        auto* chose = textLabel(QStringLiteral("You chose ") + selectedName, 14, QFont::Normal, fw::colors::white70);
        chose->setObjectName("resultChoice");
        chose->setAlignment(Qt::AlignCenter);
        column->addWidget(chose);
    }
    auto* again = new QPushButton("PLAY AGAIN");
    again->setObjectName("playAgainButton");
    again->setCursor(Qt::PointingHandCursor);
    again->setFixedHeight(44);
    again->setFont(paint::font(15, QFont::Bold, 1.5));
    again->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px; }")
                             .arg(css(fw::colors::deepPurpleAccent)));
    column->addWidget(again);

    auto* scale = new ScaleEffect;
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

// ---- the view ----

QWidget* ColorPredictionGameScreen::_buildTitleBar() {
    auto* bar = new QFrame;
    bar->setObjectName("colorTitleBar");
    bar->setFixedHeight(56);
    bar->setStyleSheet(QStringLiteral("QFrame#colorTitleBar { background: rgba(0, 0, 0, 110); }"));
    auto* title = textLabel("COLOR PREDICTION", 20, QFont::Bold, fw::colors::white, 2);
    title->setObjectName("colorTitle");
    return titleBar(bar, title, roundBackButton(this));
}

QWidget* ColorPredictionGameScreen::_buildLoading() {
    auto* text = textLabel("LOADING GAME...", 16, QFont::Bold, fw::colors::amber, 2);
    text->setObjectName("loadingText");
    return loadingView(
        "loadingView",
        new ProgressIndicator(
            {.diameter = 48, .stroke = 4, .colour = fw::colors::amber, .motion = progress::steady, .margin = 2, .translucent = false}),
        text, 16);
}

QWidget* ColorPredictionGameScreen::_buildWalletSection() {
    auto* box = card("walletSection");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addStretch(1);
    heading->addWidget(fw::Icons::label("account_balance_wallet", 22, fw::colors::amber));
    heading->addWidget(textLabel("WALLET BALANCE", 13, QFont::Bold, fw::colors::white70, 1.5));
    heading->addStretch(1);
    column->addLayout(heading);
    balanceLabel_ = textLabel(QString(), 30, QFont::Bold, fw::colors::white);
    balanceLabel_->setObjectName("walletBalance");
    balanceLabel_->setAlignment(Qt::AlignCenter);
    column->addWidget(balanceLabel_);
    return box;
}

QWidget* ColorPredictionGameScreen::_buildBetSection() {
    auto* box = card("betSection");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(textLabel("SELECT BET AMOUNT", 13, QFont::Bold, fw::colors::white70, 1.5));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    for (const std::int64_t value : kStakes) {
        auto* chip = new QPushButton(QStringLiteral("₹") + QString::number(value));
        chip->setObjectName(QStringLiteral("stakeChip%1").arg(value));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(40);
        chip->setFont(paint::font(15, QFont::Bold));
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; }"
                                           "QPushButton:checked { background: %3; color: white; }")
                                .arg(css(fw::colors::grey800), css(fw::colors::white70), css(fw::colors::blue)));
        connect(chip, &QPushButton::clicked, this, [this, value] {
            stake_ = value;
            refresh();
        });
        row->addWidget(chip, 1);
        chips_.append(chip);
    }
    column->addLayout(row);

    auto* fieldBox = new QFrame;
    fieldBox->setObjectName("stakeBox");
    fieldBox->setStyleSheet(QStringLiteral("QFrame#stakeBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(css(fw::colors::white10), css(fw::colors::white24)));
    auto* fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(14, 0, 14, 0);
    fieldRow->addWidget(textLabel("₹", 18, QFont::Bold, fw::colors::white70));
    stakeField_ = new QLineEdit;
    stakeField_->setObjectName("stakeField");
    stakeField_->setPlaceholderText("Enter bet amount");
    stakeField_->setAlignment(Qt::AlignCenter);
    stakeField_->setInputMethodHints(Qt::ImhDigitsOnly);
    stakeField_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), stakeField_));
    stakeField_->setFont(paint::font(18, QFont::DemiBold));
    stakeField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: white; padding: 10px 0; }"));
    connect(stakeField_, &QLineEdit::textChanged, this, [this](const QString& text) { onStakeEdited(text); });
    fieldRow->addWidget(stakeField_, 1);
    column->addWidget(fieldBox);
    return box;
}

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

QWidget* ColorPredictionGameScreen::_buildGameSection() {
    auto* box = card("gameSection");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(18);
    countdownRing_ = new CountdownRing;
    column->addWidget(countdownRing_, 0, Qt::AlignHCenter);
    auto* tiles = new QWidget;
    tiles->setMaximumWidth(kTilesWidth);
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(14);
    int i = 0;
    for (const ColorOption& option : options()) {
        auto* tile = new ColorTile(option);
        connect(tile, &QPushButton::clicked, this, [this, colour = option.color] {
            selectedColour_ = colour;
            refresh();
        });
        grid->addWidget(tile, i / 2, i % 2);
        tiles_.append(tile);
        ++i;
    }
    auto* tileRow = new QHBoxLayout;
    tileRow->addStretch(1);
    tileRow->addWidget(tiles, 100);
    tileRow->addStretch(1);
    column->addLayout(tileRow);
    startButton_ = new QPushButton;
    startButton_->setObjectName("startButton");
    startButton_->setFixedHeight(60);
    startButton_->setCursor(Qt::PointingHandCursor);
    startButton_->setFont(paint::font(18, QFont::Bold, 2));
    startButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; border-radius: 16px;"
                       "  background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 %1, stop: 1 %2); }"
                       "QPushButton:disabled { background: %3; color: %4; }")
            .arg(css(fw::colors::deepPurpleAccent), css(fw::colors::pinkAccent), css(fw::colors::grey700), css(fw::colors::white60)));
    connect(startButton_, &QPushButton::clicked, this, [this] { _startTimer(); });
    column->addWidget(startButton_);
    return box;
}

QWidget* ColorPredictionGameScreen::_buildRecentGamesSection() {
    recentSection_ = card("recentLossesSection");
    auto* column = new QVBoxLayout(recentSection_);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(fw::Icons::label("warning", 20, fw::colors::orange));
    heading->addWidget(textLabel("RECENT LOSSES", 13, QFont::Bold, fw::colors::white70, 1.5));
    heading->addStretch(1);
    column->addLayout(heading);
    recentRow_ = new QHBoxLayout;
    recentRow_->setSpacing(10);
    column->addLayout(recentRow_);
    return recentSection_;
}

QWidget* ColorPredictionGameScreen::_buildHistorySection() {
    historySection_ = card("historySection");
    auto* column = new QVBoxLayout(historySection_);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(fw::Icons::label("history", 20, fw::colors::lightBlueAccent));
    heading->addWidget(textLabel("GAME HISTORY", 13, QFont::Bold, fw::colors::white70, 1.5));
    heading->addStretch(1);
    column->addLayout(heading);
    historyRows_ = new QVBoxLayout;
    historyRows_->setSpacing(8);
    column->addLayout(historyRows_);
    return historySection_;
}

QWidget* ColorPredictionGameScreen::_buildConfetti() {
    confetti_ = new ColorConfettiLayer(this);
    confetti_->setGeometry(rect());
    return confetti_;
}

namespace {
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}
}  // namespace

void ColorPredictionGameScreen::fillRecentLosses() {
    clearLayout(recentRow_);
    for (const QString& name : recentLosses_) {
        auto* item = new QFrame;
        item->setObjectName("recentLoss");
        item->setStyleSheet(QStringLiteral("QFrame#recentLoss { background: %1; border-radius: 10px; }").arg(css(fw::colors::white10)));
        auto* column = new QVBoxLayout(item);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(4);
        column->addWidget(new Dot(colourNamed(name), 25), 0, Qt::AlignHCenter);
        auto* label = textLabel(name, 11, QFont::DemiBold, fw::colors::white70);
        label->setObjectName("recentLossName");
        column->addWidget(label, 0, Qt::AlignHCenter);
        recentRow_->addWidget(item);
    }
    recentRow_->addStretch(1);
}

void ColorPredictionGameScreen::fillHistory() {
    clearLayout(historyRows_);
    const std::size_t shown = std::min<std::size_t>(5, history_.size());
    for (std::size_t k = 0; k < shown; ++k) {
        const GameHistory& h = history_[history_.size() - 1 - k];
        auto* row = new QFrame;
        row->setObjectName("historyEntry");
        row->setStyleSheet(QStringLiteral("QFrame#historyEntry { background: %1; border-radius: 12px; }").arg(css(fw::colors::white10)));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 12, 8);
        line->setSpacing(12);
        auto* badge = new QFrame;
        badge->setObjectName("historyBadge");
        badge->setFixedSize(36, 36);
        badge->setStyleSheet(QStringLiteral("QFrame#historyBadge { background: %1; border-radius: 18px; }")
                                 .arg(css(h.isWin ? fw::colors::green : fw::colors::red)));
        auto* badgeLayout = new QVBoxLayout(badge);
        badgeLayout->setContentsMargins(0, 0, 0, 0);
        badgeLayout->addWidget(fw::Icons::label(h.isWin ? "emoji_events" : "close", 20, fw::colors::white), 0, Qt::AlignCenter);
        line->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* amount = textLabel(h.isWin ? QStringLiteral("Won ₹") + fw::Format::shortest(h.resultAmount)
                                         : QStringLiteral("Lost ₹") + fw::Format::shortest(h.betAmount),
                                 15, QFont::Bold, fw::colors::white);
        amount->setObjectName("historyAmount");
        texts->addWidget(amount);
        auto* rate =
            textLabel(QStringLiteral("Win Rate: ") + fw::Format::fixed(h.winRate, 1) + "%", 12, QFont::Normal, fw::colors::white60);
        rate->setObjectName("historyWinRate");
        texts->addWidget(rate);
        line->addLayout(texts, 1);
        historyRows_->addWidget(row);
    }
}

void ColorPredictionGameScreen::refresh() {
    body_->setCurrentIndex(loading_ ? 0 : 1);
    balanceLabel_->setText(QStringLiteral("₹") + fw::Format::fixed(balance_, 2));
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(kStakes[i] == stake_);
    countdownRing_->setValue(countdown_);
    for (ColorTile* tile : tiles_) tile->setSelected(selectedColour_ && *selectedColour_ == tile->colour());
    startButton_->setEnabled(!roundInProgress_);
    startButton_->setText(roundInProgress_ ? "GAME IN PROGRESS..." : "START GAME");
    recentSection_->setVisible(!recentLosses_.isEmpty());
    fillRecentLosses();
    historySection_->setVisible(!history_.empty());
    fillHistory();
    if (confettiOn_) {
        confetti_->reseed();
        confetti_->raise();
    }
    confetti_->setVisible(confettiOn_);
}

}  // namespace app
