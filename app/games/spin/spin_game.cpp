/*
 * The spin-wheel page: it reads the player's record, listens to the balance, and runs each spin
 * from the stake to the result dialog. _spinWheel checks the stake, starts the sound and has
 * spin::takeStake take it. It then draws a segment, stores it with spin::storeDraw, and only then
 * starts the animation controller toward that segment. When the controller completes,
 * _onSpinComplete books the round, brings the history copy up to date and shows the dialog. If the
 * page closes mid-round, leaveSpin hands the shared round to the spin code, and refresh keeps the
 * button, the overlays and the balance in line with _isSpinning and _showConfetti.
 */
#include "games/spin/spin_game.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTransform>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "accounts/login_screen.h"
#include "animation_controller.h"
#include "app_log.h"
#include "auth_client.h"
#include "clock.h"
#include "colors.h"
#include "curve.h"
#include "delay.h"
#include "dialog_layer.h"
#include "frame_ticker.h"
#include "games/spin/spin_painters.h"
#include "games/spin/spin_round.h"
#include "games/stake_chips.h"
#include "icons.h"
#include "media_clients.h"
#include "message_bar_host.h"
#include "models/wallet_balance.h"
#include "navigator.h"
#include "pseudo_random.h"
#include "random.h"
#include "theme.h"
#include "widgets/message_bars.h"
#include "widgets/money_text.h"
#include "widgets/page_controls.h"
#include "widgets/page_scaffold.h"
#include "widgets/paint_helpers.h"
#include "widgets/text_label.h"
#include "widgets/transparent_scroll_area.h"
#include "widgets/tight_layout.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using cloud::Array;
using cloud::DocumentSnapshot;
using cloud::Map;
using cloud::Value;

constexpr auto kSpinDuration = 4500ms;
// 2880 is eight times 360, so the wheel stops at the same point of the circle as _targetAngle
// alone would give.
constexpr double kExtraTurns = 2880.0;  // eight full turns before the rest angle
// The wheel is 300 px inside a 320 px glow area, leaving a 10 px ring of glow on each side. The
// widget is 20 px taller than the area so the pointer can rise above the disc.
constexpr int kArea = 320, kWheel = 300, kHub = 60, kPointer = 40, kPointerRaise = 20;
constexpr int kWideLayout = 900;  // from this width the wheel stands beside the stake controls

const QColor kPageTop(0x1A, 0x0B, 0x2E);
const QColor kPageBottom(0x07, 0x05, 0x10);
// White at alpha 0x14, a faint lightening of whatever lies behind the card.
const QColor kCard(0xFF, 0xFF, 0xFF, 0x14);

QPushButton* dialogButton(const char* name, const QString& text, const QColor& fill, const QColor& textColour) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(40);
    button->setFont(paint::font(14, QFont::Bold, 1));
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; padding: 0 18px; }"
                                         "QPushButton:pressed { background: %3; }")
                              .arg(css(fill), css(textColour), css(fill.darker(120))));
    return button;
}

clients::CollectionReference users() { return clients::Database::instance().collection("users"); }

}  // namespace

// The wheel area: the glowing disc, the turning wheel, the fixed hub and the pointer. The
// wheel's picture depends only on the segment table and its size, so it is drawn once into
// a pixmap and each frame only turns that.
class SpinWheelView final : public QWidget {
public:
    // The page is only read, for its rotation angle, at each paint.
    explicit SpinWheelView(const SpinGameScreen* page) : page_(page) {
        setObjectName("gameWheel");
        setFixedSize(kArea, kArea + kPointerRaise);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The disc's centre is pushed down by the pointer's raise: (160, 180) in a 320 × 340
        // widget.
        const QPointF centre(kArea / 2.0, kPointerRaise + kArea / 2.0);
        // Only the wheel turns: the glow behind it and the hub and pointer over it are
        // drawn once and copied at every frame of a spin.
        p.drawImage(QPointF(0, 0),
                    paint::cachedLayer(p, QStringLiteral("spin-wheel-glow"), size(), [&](QPainter& q) { paintGlow(q, centre); }));

        const qreal dpr = devicePixelRatioF();
        // The wheel picture is made again when the device pixel ratio changes, for example when
        // the window moves to another screen. At ratio 2 it is 600 × 600 device pixels for 300
        // logical ones.
        if (wheelPicture_.isNull() || wheelPicture_.devicePixelRatio() != dpr) {
            wheelPicture_ = QPixmap(QSize(kWheel, kWheel) * dpr);
            wheelPicture_.setDevicePixelRatio(dpr);
            wheelPicture_.fill(Qt::transparent);
            QPainter wp(&wheelPicture_);
            spin::WheelPainter().paint(wp, QSizeF(kWheel, kWheel));
        }
        // The steps apply from the last: the pixmap is shifted so its centre sits at the origin,
        // turned, then moved onto the disc's centre. It therefore spins about its own middle.
        QTransform turn;
        turn.translate(centre.x(), centre.y());
        turn.rotate(page_->rotationAngle());  // clockwise on a y-down canvas
        turn.translate(-kWheel / 2.0, -kWheel / 2.0);
        p.save();
        // Combined with the painter's existing transform rather than replacing it.
        p.setTransform(turn, true);
        p.drawPixmap(QPointF(0, 0), wheelPicture_);
        p.restore();

        // Drawn after the wheel, so the hub and pointer always cover the turning picture.
        p.drawImage(QPointF(0, 0),
                    paint::cachedLayer(p, QStringLiteral("spin-wheel-hub"), size(), [&](QPainter& q) { paintHubAndPointer(q, centre); }));
    }

private:
    static void paintGlow(QPainter& p, const QPointF& centre) {
        p.setRenderHint(QPainter::Antialiasing);
        // Stop positions are fractions of the 160 px radius. The wheel covers up to 150/160, about
        // 0.94, so only the outer band from there to the transparent edge shows as glow.
        QRadialGradient glow(centre, kArea / 2.0);
        glow.setColorAt(0.80, fw::Theme::withOpacity(fw::colors::amber, 0.55));
        glow.setColorAt(0.93, fw::Theme::withOpacity(fw::colors::deepOrange, 0.25));
        glow.setColorAt(1.0, fw::colors::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, kArea / 2.0, kArea / 2.0);
    }

    // The hub does not turn, nor does the pointer above it.
    static void paintHubAndPointer(QPainter& p, const QPointF& centre) {
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient hub(centre, kHub / 2.0);
        hub.setColorAt(0, fw::colors::amber600);
        hub.setColorAt(1, fw::colors::amber900);
        p.setBrush(hub);
        p.setPen(QPen(fw::colors::white70, 3));
        p.drawEllipse(centre, kHub / 2.0, kHub / 2.0);
        p.setPen(fw::colors::white);
        p.setFont(fw::Icons::font(30));
        // The star glyph is centred in the hub's bounding square.
        p.drawText(QRectF(centre.x() - kHub / 2.0, centre.y() - kHub / 2.0, kHub, kHub), Qt::AlignCenter, fw::Icons::glyph("star"));

        p.save();
        // Shifts the pointer to (320 − 40) / 2 = 140 px, so its 40 px box is centred above the
        // wheel.
        p.translate((kArea - kPointer) / 2.0, 0);
        spin::PointerPainter().paint(p, QSizeF(kPointer, kPointer));
        p.restore();
    }

    const SpinGameScreen* page_;
    QPixmap wheelPicture_;
};

// A layer over the stake controls and the wheel: the dimming with a progress ring while
// the page waits, or the confetti after a big win. Both let every click through.
class SpinOverlay final : public QWidget {
public:
    enum class Kind { busy, confetti };

    // Transparent to mouse events, so the page under the overlay stays usable. The event filter on
    // the covered widget keeps the overlay's size in step with it. It starts hidden.
    SpinOverlay(Kind kind, QWidget* over) : QWidget(over), kind_(kind), ticker_(new fw::FrameTicker(this)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        over->installEventFilter(this);
        setGeometry(over->rect());
        connect(ticker_, &fw::FrameTicker::tick, this, [this] { update(); });
        hide();
    }

    void setShown(bool shown) {
        if (shown) {
            setGeometry(parentWidget()->rect());
            // Raised on each show so it sits above siblings added to the play area after it.
            raise();
        }
        setVisible(shown);
        // Only the busy ring animates. The confetti picture is still, so its ticker never runs.
        if (kind_ == Kind::busy) {
            if (shown)
                ticker_->start();
            else
                ticker_->stop();
        }
    }
    // A new scatter: the confetti is laid out anew whenever the page rebuilds.
    void reseed(std::uint64_t seed) {
        seed_ = seed;
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // Returning false lets the covered widget handle its own resize as usual.
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (kind_ == Kind::confetti) {
            // A generator made afresh from the same seed gives the same scatter at every paint.
            // Repaints therefore do not reshuffle the pieces until reseed is called.
            fw::PseudoRandom random(seed_);
            spin::ConfettiPainter(random).paint(p, size());
            return;
        }
        p.fillRect(rect(), fw::colors::black54);
        // One revolution per second: at 12345 ms the turn is 0.345, so the arc starts at −124.2°.
        // Qt counts angles in sixteenths of a degree, and negative values run clockwise.
        const double turn = static_cast<double>(fw::Clock::instance().now().count() % 1000) / 1000.0;
        const QRectF ring(width() / 2.0 - 20, height() / 2.0 - 20, 40, 40);
        p.setPen(QPen(fw::colors::amber, 4, Qt::SolidLine, Qt::RoundCap));
        // A three-quarter arc; the missing quarter is what shows the ring's motion.
        p.drawArc(ring, static_cast<int>(-turn * 360 * 16), 270 * 16);
    }

private:
    Kind kind_;
    fw::FrameTicker* ticker_;
    std::uint64_t seed_ = 1;
};

// The widgets are built before refresh runs, because refresh touches the balance label, the spin
// button, both overlays and the wheel. _controller stays null until _setupAnimations, which
// refresh checks for.
SpinGameScreen::SpinGameScreen() : _audioPlayer(std::make_unique<clients::AudioPlayer>()) {
    setObjectName("spinGameScreen");
    // paintEvent fills the whole rect with the gradient, so nothing behind the page needs drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* layout = tightLayout<QVBoxLayout>(0, this);
    layout->addWidget(_buildAppBar());

    auto* columnWidget = new QWidget;
    auto* column = tightLayout<QVBoxLayout>(14, columnWidget);
    column->addWidget(_buildWalletInfo());

    // Items 3 to 5 share one area so the overlays can cover them together.
    playArea_ = new QWidget;
    playArea_->setObjectName("playArea");
    playLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, playArea_);
    playLayout_->setContentsMargins(0, 0, 0, 0);
    playLayout_->setSpacing(24);
    auto* controls = new QWidget;
    auto* controlColumn = tightLayout<QVBoxLayout>(14, controls);
    controlColumn->addWidget(_buildBetInput());
    controlColumn->addWidget(_buildQuickBetButtons());
    controlColumn->addStretch(1);
    playLayout_->addWidget(controls, 1);
    playLayout_->addWidget(_buildGameWheel(), 0, Qt::AlignCenter);
    column->addWidget(playArea_);
    // Both overlays are children of the play area, so they cover the stake controls and the wheel
    // but not the spin button below.
    busyOverlay_ = new SpinOverlay(SpinOverlay::Kind::busy, playArea_);
    busyOverlay_->setObjectName("spinBusyOverlay");
    _buildConfetti();

    column->addWidget(_buildSpinButton());
    column->addStretch(1);
    layout->addWidget(scrollingColumn(columnWidget, 980, QMargins(20, 4, 20, 20)), 1);

    connect(this, &fw::Page::closed, this, [this] {
        // The listener is cancelled and the controller stopped before leaveSpin hands the round
        // over, so no snapshot or frame reaches the closed page.
        listener_.cancel();
        if (_controller) _controller->stop();
        busyOverlay_->setShown(false);
        leaveSpin();
    });

    _initializeUser();
    _setupAnimations();
    _loadSounds();
    refresh();
}

// Closing and then destroying runs leaveSpin twice. The second call finds round_ empty and
// returns.
SpinGameScreen::~SpinGameScreen() {
    listener_.cancel();
    if (_controller) _controller->stop();
    leaveSpin();
}

void SpinGameScreen::leaveSpin() {
    if (!round_) return;
    // The stake has been or is being taken: the spin is drawn and booked without the page.
    const std::shared_ptr<spin::SpinRound> round = std::move(round_);
    round->pageGone = true;
    // Only a turning round is handed to bookAbandoned. In any earlier stage the flag is set and
    // the shared round lives on with whatever still holds it.
    if (round->stage == spin::SpinRound::Stage::turning) spin::bookAbandoned(round);
}

void SpinGameScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, kPageTop);
    fill.setColorAt(1, kPageBottom);
    p.fillRect(rect(), fill);
}

void SpinGameScreen::resizeEvent(QResizeEvent* event) {
    fw::Page::resizeEvent(event);
    // At 900 px or more the controls and the wheel stand side by side; narrower, they stack.
    playLayout_->setDirection(width() >= kWideLayout ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// ---- start ----

QCoro::Task<> SpinGameScreen::_initializeUser() {
    // Set while the record loads, so the spin button stays disabled and _spinWheel refuses until
    // then.
    _isSpinning = true;
    const std::optional<clients::User> user = clients::Auth::instance().currentUser();
    if (!user) {
        // Replaced on the next turn: the page is not on a navigator while it is made.
        fw::Clock::instance().singleShot(0ms, this, [this] {
            if (!isClosed() && navigator()) navigator()->replace(new LoginScreen);
        });
        co_return;
    }
    uid_ = user->uid;
    const clients::DocumentReference ref = users().doc(*uid_);
    try {
        // The full record is read once, for balance, history and version, before the balance-only
        // listener starts.
        co_await guard(readRecord());
        _isSpinning = false;
        // Only the balance is taken from the snapshots: a long history is not read for them.
        listener_ = ref.listen(
            this, {"walletBalance"}, [this](const DocumentSnapshot& snapshot) { onSnapshot(snapshot); },
            [this](const cloud::Error& e) { _showMessage(QStringLiteral("Error loading user data: ") + QString::fromUtf8(e.what())); });
    } catch (const std::exception& e) {
        // After a failed read the page stays usable with whatever balance it holds, 0 at first.
        _isSpinning = false;
        _showMessage(QStringLiteral("Error loading user data: ") + QString::fromUtf8(e.what()));
    }
    refresh();
}

QCoro::Task<> SpinGameScreen::readRecord() {
    const DocumentSnapshot doc = co_await guard(users().doc(*uid_).get());
    // A missing record leaves the balance, history and version as they were.
    if (!doc.exists) co_return;
    UserModel model = UserModel::fromJson(doc.data, doc.id());
    _walletBalance = model.walletBalance;
    _gameHistory = std::move(model.gameHistory);
    // The version the history copy is known at; each spin passes it on as listsVersion.
    historyVersion_ = doc.version;
}

void SpinGameScreen::onSnapshot(const DocumentSnapshot& snapshot) {
    // Snapshots that arrive after close, or for a missing record, change nothing.
    if (isClosed() || !snapshot.exists) return;
    try {
        _walletBalance = numberOrZero(snapshot.data, "walletBalance");
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Unreadable balance in a snapshot: %s", e.what());
        // An unreadable balance keeps the previous one and skips the refresh.
        return;
    }
    refresh();
}

void SpinGameScreen::_setupAnimations() {
    // Value changes turn the wheel, status changes re-run refresh (which hides the busy ring while
    // the wheel moves), and completion books the spin.
    _controller = new fw::AnimationController(kSpinDuration, this);
    connect(_controller, &fw::AnimationController::valueChanged, this, [this] { onTick(); });
    connect(_controller, &fw::AnimationController::statusChanged, this, [this] { refresh(); });
    connect(_controller, &fw::AnimationController::completed, this, [this] { _onSpinComplete(); });
}

void SpinGameScreen::onTick() {
    // easeOutBack passes 1 shortly before the end and comes back, so the wheel swings slightly
    // past its rest and settles. At value 1 the angle is exactly the target plus eight turns. For
    // a target of 100° that is 2980°.
    static const fw::Curve spinAnimation = fw::Curve::easeOutBack();
    _rotationAngle = spinAnimation.transform(_controller->value()) * (_targetAngle + kExtraTurns);
    wheel_->update();
}

// A sound that fails to load is only logged; spins run silent.
QCoro::Task<> SpinGameScreen::_loadSounds() {
    try {
        co_await guard(_audioPlayer->setSourceAsset("sounds/spin.mp3"));
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Spin sound unavailable: %s", e.what());
    }
}

// ---- a spin ----

QCoro::Task<> SpinGameScreen::_spinWheel() {
    // The Return key, the button and the dialog's SPIN AGAIN all call this, so a running spin or a
    // closed page stops a second one here.
    if (_isSpinning || isClosed()) co_return;
    bool ok = false;
    double stake = _betController->text().trimmed().toDouble(&ok);
    if (!ok) stake = 0.0;
    // Written as a negated comparison so a NaN, which fails every comparison, is rejected too.
    // Text that does not parse is treated as 0.
    if (!(stake > 0)) {
        _showMessage(QStringLiteral("Please enter a valid bet amount"));
        co_return;
    }
    // Checked against the page's copy of the balance. The stake's own transaction applies the
    // balance rule again with InsufficientBalance.
    if (stake > _walletBalance || !uid_) {
        _showMessage(QStringLiteral("Insufficient balance"));
        co_return;
    }
    _isSpinning = true;
    // Kept for the result dialog's lines and for refilling the field on SPIN AGAIN.
    _lastBet = stake;
    _showConfetti = false;
    refresh();

    try {
        // The sound is started before the stake is taken.
        co_await guard(_audioPlayer->play());
    } catch (const std::exception& e) {
        // A silent spin is still a spin.
        qCWarning(app::lcApp, "Spin sound did not start: %s", e.what());
    }

    auto round = std::make_shared<spin::SpinRound>();
    round->user.userId = *uid_;
    round->user.walletBalance = _walletBalance;
    round->user.gameHistory = _gameHistory;
    // The round carries the page's copy of the record and the version it was read at, so the
    // booking can update that copy without reading the record again.
    round->user.listsVersion = historyVersion_;
    round->stake = stake;
    // Set before the stake is awaited, so a close while the stake is being taken still reaches the
    // round through leaveSpin.
    round_ = round;
    try {
        // takeStake gives the balance after the stake.
        _walletBalance = co_await guard(spin::takeStake(round));
        refresh();
    } catch (const std::exception& e) {
        // Refused by the balance rule or not taken at all: no spin, nothing written, as a win
        // could not be paid for a stake never taken.
        round_.reset();
        _isSpinning = false;
        refresh();
        // Only InsufficientBalance gets the plain message; any other failure shows its own text.
        _showMessage(dynamic_cast<const InsufficientBalance*>(&e)
                         ? QStringLiteral("Insufficient balance")
                         : QStringLiteral("Error updating balance: ") + QString::fromUtf8(e.what()));
        co_return;
    }

    // Drawn from the game's random source, only once the stake has been taken.
    _resultIndex = _getWeightedRandomSegment();
    round->segment = _resultIndex;
    // From this stage on, leaveSpin passes the round to bookAbandoned if the page closes.
    round->stage = spin::SpinRound::Stage::turning;
    // The segment is stored with the spin before the wheel turns towards it: ending the
    // program from here on never changes what the spin comes to.
    if (!co_await guard(spin::storeDraw(round))) {
        // Not shown, so not played here: the spin stays open in the store, drawn afresh at
        // the next start.
        round_.reset();
        try {
            co_await guard(_audioPlayer->stop());
        } catch (const std::exception& e) {
            qCWarning(app::lcApp, "Spin sound did not stop: %s", e.what());
        }
        _isSpinning = false;
        refresh();
        _showMessage(QStringLiteral("Error updating balance: The spin's result could not be stored"));
        co_return;
    }
    // For nextDouble between 0 and 1, the fraction lies between 0.15 and 0.85. It is given to
    // spin::restAngle with the drawn segment.
    const double fraction = 0.15 + 0.7 * fw::Random::instance().nextDouble();
    _targetAngle = spin::restAngle(_resultIndex, fraction);
    // Reset first, so every spin runs from value 0 to 1 again.
    _controller->reset();
    _controller->forward();
    refresh();
}

int SpinGameScreen::_getWeightedRandomSegment() { return spin::drawSegment(fw::Random::instance()); }

QCoro::Task<> SpinGameScreen::_onSpinComplete() {
    // After a close, leaveSpin has already taken the round and arranged its booking.
    if (isClosed() || !round_) co_return;
    const std::shared_ptr<spin::SpinRound> round = std::move(round_);
    // Under way at once, and booked to the end should the page close meanwhile.
    QCoro::Task<spin::Booking> booking = spin::book(round);
    try {
        // The sound is stopped while the booking runs, so it adds no delay to it.
        co_await guard(_audioPlayer->stop());
    } catch (const std::exception& e) {
        qCWarning(app::lcApp, "Spin sound did not stop: %s", e.what());
    }
    spin::Booking b = co_await guard(std::move(booking));

    if (b.creditError) _showMessage(QStringLiteral("Error updating balance: ") + QString::fromStdString(*b.creditError));
    if (b.balance) _walletBalance = *b.balance;
    // 1.5 is also the dialog's threshold for "MASSIVE WIN!".
    if (b.value >= 1.5) _showConfetti = true;
    if (b.historyError) {
        qCWarning(app::lcApp, "Error saving game history: %s", b.historyError->c_str());
        _showMessage(QStringLiteral("Error saving game history: ") + QString::fromStdString(*b.historyError));
    }

    // The page's history with the spin's entry: the booking's copy while nobody else wrote
    // meanwhile, else the record read again.
    _gameHistory = std::move(b.user.gameHistory);
    historyVersion_ = b.user.listsVersion;
    // A version of 0 means another writer came between, or the version was not known, so the
    // record is read again. If that read fails, the booking's history copy stays.
    if (historyVersion_ == 0) {
        try {
            co_await guard(readRecord());
        } catch (const std::exception& e) {
            qCWarning(app::lcApp, "Error reading user data: %s", e.what());
        }
    }
    // Cleared only once the history and version are current, so the next spin starts from them.
    _isSpinning = false;
    refresh();
    // Not awaited; the page is free again while the dialog is open.
    _showResultDialog(b.entry, b.amount, b.value);
}

// ---- dialogs ----

QCoro::Task<> SpinGameScreen::_showResultDialog(GameHistory entry, double amount, double value) {
    // The value's sign picks the whole look. A value of 2.0 gives the green box, the trophy,
    // "MASSIVE WIN!" and an amber multiplier. A value of 0 gives grey, "block" and "No Luck This
    // Time".
    const QColor background = value > 0 ? fw::colors::green800 : value < 0 ? fw::colors::red800 : fw::colors::grey800;
    const QString icon = value > 0 ? "emoji_events" : value < 0 ? "sentiment_dissatisfied" : "block";
    const QString title = value > 0   ? (value >= 1.5 ? "MASSIVE WIN!" : "You Won!")
                          : value < 0 ? "Better Luck Next Time!"
                                      : "No Luck This Time";
    const QColor multiplierColour = value > 0 ? fw::colors::amber : value < 0 ? fw::colors::red200 : fw::colors::white54;

    auto* box = new QFrame;
    box->setObjectName("spinResultDialog");
    box->setFixedWidth(340);
    box->setStyleSheet(QStringLiteral("QFrame#spinResultDialog { background: %1; border-radius: 20px; }").arg(css(background)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(8);
    column->addWidget(fw::Icons::label(icon, 56, fw::colors::white), 0, Qt::AlignHCenter);
    auto* heading = textLabel(title, 22, QFont::Bold, fw::colors::white, 1);
    heading->setObjectName("resultTitle");
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addSpacing(6);

    auto line = [&](const char* name, const QString& text, const QColor& colour, int size = 16) {
        auto* label = textLabel(text, size, QFont::DemiBold, colour);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    };
    line("resultBet", QStringLiteral("Bet Amount: ") + rupees(_lastBet, 0), fw::colors::white);
    line("resultMultiplier", QStringLiteral("Multiplier: ") + fw::Format::fixed(value, 1) + "x", multiplierColour);
    if (value > 0)
        line("resultAmount", QStringLiteral("You Won: ") + rupees(amount, 0), fw::colors::white, 20);
    else
        line("resultAmount", QStringLiteral("You Lost: ") + rupees(value < 0 ? -amount : _lastBet, 0), fw::colors::white, 20);
    line("resultBalance", QStringLiteral("New Balance: ") + rupees(_walletBalance, 0), fw::colors::white);
    line("resultWinRate", QStringLiteral("Win Rate: ") + fw::Format::fixed(entry.winRate, 1) + "%", fw::colors::white70, 14);
    column->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* close = dialogButton("resultCloseButton", "CLOSE", fw::colors::white24, fw::colors::white);
    auto* again = dialogButton("spinAgainButton", "SPIN AGAIN", fw::colors::amber, fw::colors::black87);
    buttons->addWidget(close, 1);
    buttons->addWidget(again, 1);
    column->addLayout(buttons);

    fw::DialogLayer* layer = fw::DialogLayer::of(this);
    // CLOSE answers false and SPIN AGAIN answers true; the answer decides below whether another
    // spin starts.
    connect(close, &QPushButton::clicked, box, [layer, box] { layer->close(box, QVariant(false)); });
    connect(again, &QPushButton::clicked, box, [layer, box] { layer->close(box, QVariant(true)); });

    const std::optional<QVariant> answer = co_await guard(layer->show(box, false));
    // No answer, or false, ends the dialog with nothing more done.
    if (!answer || !answer->toBool()) co_return;
    _betController->setText(fw::Format::shortest(_lastBet));
    co_await guard(fw::delay(300ms, this));
    // The field now holds the last stake, so the new spin goes through every check of _spinWheel,
    // the balance included.
    _spinWheel();
}

QCoro::Task<> SpinGameScreen::_showHistoryDialog() {
    auto* box = new QFrame;
    box->setObjectName("spinHistoryDialog");
    box->setFixedWidth(420);
    box->setStyleSheet(
        QStringLiteral("QFrame#spinHistoryDialog { background: %1; border-radius: 20px; }").arg(css(QColor(0x1E, 0x12, 0x30))));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(12);
    auto* heading = textLabel("GAME HISTORY", 20, QFont::Bold, fw::colors::amber, 1.5);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);

    auto* scroll = transparentScrollArea();
    scroll->setObjectName("historyList");
    scroll->setFixedHeight(350);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 4, 0);
    rows->setSpacing(8);
    // Without entries the list shows one centred line between two stretches.
    if (_gameHistory.empty()) {
        auto* none = textLabel("No games played yet", 15, QFont::Normal, fw::colors::white60);
        none->setObjectName("historyEmpty");
        none->setAlignment(Qt::AlignCenter);
        rows->addStretch(1);
        rows->addWidget(none);
        rows->addStretch(1);
    } else {
        for (const GameHistory& h : _gameHistory) {
            const QColor tint = h.isWin ? fw::colors::green : fw::colors::red;
            auto* row = new QFrame;
            row->setObjectName("historyRow");
            row->setStyleSheet(QStringLiteral("QFrame#historyRow { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                   .arg(css(fw::Theme::withOpacity(tint, 0.15)), css(fw::Theme::withOpacity(tint, 0.4))));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(12, 8, 12, 8);
            line->setSpacing(10);
            line->addWidget(fw::Icons::label(h.isWin ? "emoji_events" : "sentiment_dissatisfied", 26, tint));
            auto* left = new QVBoxLayout;
            left->setSpacing(2);
            auto* bet = textLabel(QStringLiteral("Bet: ") + rupees(h.betAmount, 0), 14, QFont::DemiBold, fw::colors::white);
            bet->setObjectName("historyBet");
            left->addWidget(bet);
            auto* mult = textLabel(
                QStringLiteral("Multiplier: ") + (h.multiplier ? fw::Format::fixed(*h.multiplier, 1) : QStringLiteral("0.0")) + "x", 12,
                QFont::Normal, fw::colors::white70);
            mult->setObjectName("historyMultiplier");
            left->addWidget(mult);
            line->addLayout(left, 1);
            auto* right = new QVBoxLayout;
            right->setSpacing(2);
            auto* result =
                textLabel(h.isWin ? QStringLiteral("+") + rupees(h.resultAmount, 0) : QStringLiteral("-") + rupees(h.betAmount, 0), 15,
                          QFont::Bold, h.isWin ? fw::colors::greenAccent : fw::colors::redAccent);
            result->setObjectName("historyResult");
            result->setAlignment(Qt::AlignRight);
            right->addWidget(result);
            auto* when = textLabel(_formatDateTime(h.timestamp), 11, QFont::Normal, fw::colors::white54);
            when->setObjectName("historyTime");
            when->setAlignment(Qt::AlignRight);
            right->addWidget(when);
            line->addLayout(right);
            rows->addWidget(row);
        }
        rows->addStretch(1);
        // Opens at the newest entry, at the bottom.
        QScrollBar* bar = scroll->verticalScrollBar();
        // The range changes once the list is laid out. Setting the value to the new maximum each
        // time keeps the view at the bottom.
        connect(bar, &QScrollBar::rangeChanged, bar, [bar](int, int max) { bar->setValue(max); });
    }
    scroll->setWidget(list);
    column->addWidget(scroll);

    auto* close = dialogButton("historyCloseButton", "CLOSE", fw::colors::white24, fw::colors::white);
    column->addWidget(close, 0, Qt::AlignRight);
    fw::DialogLayer* layer = fw::DialogLayer::of(this);
    connect(close, &QPushButton::clicked, box, [layer, box] { layer->close(box); });
    co_await guard(layer->show(box, true));
}

QString SpinGameScreen::_formatDateTime(const fw::Format::TimePoint& time) {
    // The count is divided by 1000 to give the milliseconds fromMSecsSinceEpoch takes, so it is
    // read as microseconds.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time.time_since_epoch().count() / 1000, Qt::UTC).toLocalTime();
    // Only the minute is zero-padded: hour 9, minute 7 gives "9:07".
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(local.date().day())
        .arg(local.date().month())
        .arg(local.date().year())
        .arg(local.time().hour())
        .arg(local.time().minute(), 2, 10, QChar('0'));
}

void SpinGameScreen::_showMessage(const QString& text) {
    // Messages from work that finishes after close are dropped.
    if (isClosed()) return;
    fw::MessageBarHost* host = fw::MessageBarHost::of(this);
    // Its lower edge sits 150 px below the top of the screen.
    const int hostHeight = host->host() ? host->host()->height() : height();
    // The bottom margin is the host's height minus 150. For an 800 px host that is 650, putting
    // the bar's lower edge 150 px from the top. Hosts shorter than 150 px get no margin.
    host->show(bars::floating(text, fw::colors::black87, QMargins(10, 0, 10, std::max(0, hostHeight - 150))));
}

// ---- the view ----

QWidget* SpinGameScreen::_buildAppBar() {
    auto* title = textLabel("FORTUNE WHEEL", 20, QFont::Bold, fw::colors::amber, 2);
    title->setObjectName("spinTitle");
    auto* back = roundBackButton(this);
    auto* actions = new QWidget;
    auto* actionRow = tightLayout<QHBoxLayout>(4, actions);
    actionRow->addWidget(roundIconButton("accountButton", "account_circle", "Account"));  // has no action
    auto* history = roundIconButton("historyButton", "history", "Game history");
    connect(history, &QToolButton::clicked, this, [this] { _showHistoryDialog(); });
    actionRow->addWidget(history);
    return titleBar(new QWidget, title, back, actions);
}

QWidget* SpinGameScreen::_buildWalletInfo() {
    auto* card = new QFrame;
    card->setObjectName("walletInfo");
    card->setStyleSheet(QStringLiteral("QFrame#walletInfo { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(css(kCard), css(fw::Theme::withOpacity(fw::colors::amber, 0.35))));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(10);
    row->addWidget(fw::Icons::label("account_balance_wallet", 26, fw::colors::amber));
    row->addWidget(textLabel("BALANCE", 14, QFont::Bold, fw::colors::white70, 1.5));
    row->addStretch(1);
    balanceLabel_ = textLabel(rupees(0, 0), 24, QFont::Bold, fw::colors::white);
    balanceLabel_->setObjectName("walletBalance");
    row->addWidget(balanceLabel_);
    auto* badge = new QFrame;
    badge->setObjectName("addBadge");
    badge->setStyleSheet(QStringLiteral("QFrame#addBadge { background: %1; border-radius: 12px; }").arg(css(fw::colors::amber)));
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 4, 10, 4);
    badgeRow->setSpacing(2);
    badgeRow->addWidget(fw::Icons::label("add", 16, fw::colors::black87));
    badgeRow->addWidget(textLabel("ADD", 12, QFont::Bold, fw::colors::black87));
    row->addWidget(badge);
    return card;
}

QWidget* SpinGameScreen::_buildBetInput() {
    auto* section = new QWidget;
    auto* column = tightLayout<QVBoxLayout>(8, section);
    column->addWidget(textLabel("YOUR BET", 13, QFont::Bold, fw::colors::white70, 1.5));
    auto* box = new QFrame;
    box->setObjectName("betBox");
    box->setStyleSheet(QStringLiteral("QFrame#betBox { background: %1; border: 1px solid %2; border-radius: 14px; }")
                           .arg(css(kCard), css(fw::colors::white24)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 0, 6, 0);
    row->setSpacing(8);
    row->addWidget(fw::Icons::label("currency_rupee", 22, fw::colors::amber));
    _betController = new QLineEdit;
    _betController->setObjectName("betField");
    _betController->setPlaceholderText("0");
    // Only a hint for input methods; the text is parsed when a spin starts.
    _betController->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _betController->setFont(paint::font(20, QFont::Bold));
    _betController->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: white; padding: 12px 0; }"));
    connect(_betController, &QLineEdit::returnPressed, this, [this] { _spinWheel(); });
    row->addWidget(_betController, 1);
    auto* clear = roundIconButton("clearBetButton", "clear", "Clear");
    connect(clear, &QToolButton::clicked, this, [this] { _betController->clear(); });
    row->addWidget(clear);
    column->addWidget(box);
    return section;
}

QWidget* SpinGameScreen::_buildQuickBetButtons() {
    auto* section = new QWidget;
    auto* row = tightLayout<QHBoxLayout>(-1, section);
    const StakeChips look{
        "quickBet", 42,
        QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %2; border-radius: 12px; }"
                       "QPushButton:pressed { background: %3; }")
            .arg(css(fw::Theme::withOpacity(fw::colors::deepPurple, 0.45)), css(fw::colors::white24), css(fw::colors::deepPurple))};
    // A chip only fills the field; the spin still needs the button or Return.
    addStakeChips(row, _quickBets, look, [this](double stake) { _betController->setText(fw::Format::shortest(stake)); });
    return section;
}

QWidget* SpinGameScreen::_buildGameWheel() {
    wheel_ = new SpinWheelView(this);
    return wheel_;
}

QWidget* SpinGameScreen::_buildConfetti() {
    // A child of the play area like the busy overlay, so both cover the same region.
    confetti_ = new SpinOverlay(SpinOverlay::Kind::confetti, playArea_);
    confetti_->setObjectName("spinConfetti");
    return confetti_;
}

QWidget* SpinGameScreen::_buildSpinButton() {
    spinButton_ = new QPushButton;
    spinButton_->setObjectName("spinButton");
    spinButton_->setFixedHeight(56);
    spinButton_->setIconSize(QSize(26, 26));
    spinButton_->setCursor(Qt::PointingHandCursor);
    spinButton_->setFont(paint::font(18, QFont::Bold, 2));
    // The disabled style is what the button shows while _isSpinning holds.
    spinButton_->setStyleSheet(QStringLiteral("QPushButton { color: %3; border: none; border-radius: 28px;"
                                              "  background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 %1, stop: 1 %2); }"
                                              "QPushButton:disabled { background: %4; color: %5; }")
                                   .arg(css(fw::colors::amber), css(fw::colors::deepOrange), css(fw::colors::black87),
                                        css(fw::colors::grey800), css(fw::colors::white60)));
    connect(spinButton_, &QPushButton::clicked, this, [this] { _spinWheel(); });
    return spinButton_;
}

void SpinGameScreen::refresh() {
    balanceLabel_->setText(rupees(_walletBalance, 0));
    spinButton_->setEnabled(!_isSpinning);
    spinButton_->setText(_isSpinning ? "SPINNING..." : "SPIN NOW");
    spinButton_->setIcon(
        fw::Icons::icon(_isSpinning ? "hourglass_empty" : "play_arrow", 26, _isSpinning ? fw::colors::white60 : fw::colors::black87));
    // The busy ring covers the loading, stake, storing and booking phases, but not the wheel's own
    // motion, which is why controller status changes call refresh.
    const bool wheelMoving = _controller && _controller->isAnimating();
    busyOverlay_->setShown(_isSpinning && !wheelMoving && !isClosed());
    if (_showConfetti) {
        // Shared by every page. Each refresh while confetti is due draws a new seed, so the
        // scatter changes at each refresh.
        static fw::PseudoRandom seeds;
        confetti_->reseed(static_cast<std::uint64_t>(seeds.nextDouble() * 9007199254740992.0));
    }
    // Hides the confetti whenever _showConfetti is false; a new spin clears it before the stake is
    // taken.
    confetti_->setShown(_showConfetti);
    wheel_->update();
}

}  // namespace app
