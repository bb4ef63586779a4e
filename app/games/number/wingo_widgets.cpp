/*
 * Custom-painted widgets for the WinGo screen: the number cells and their grid, the stake and
 * round-length chips, the countdown ring, result cards and badges, a confetti overlay, a Lottie
 * player and plain panels. Each widget paints itself in paintEvent from its own fields, and its
 * setters repaint only on a change. Confetti runs on a frame ticker that an AnimationController
 * starts and ends. The Lottie player renders each frame once at the widget's pixel size, keeps it,
 * and picks the frame from the clock.
 */
#include "games/number/wingo_widgets.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <rlottie.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "animation_controller.h"
#include "app_log.h"
#include "assets.h"
#include "clock.h"
#include "colors.h"
#include "frame_ticker.h"
#include "icons.h"
#include "theme.h"
#include "widgets/paint_helpers.h"

namespace app::wingo {
namespace {

using namespace std::chrono_literals;

// Runs from the top-left to the bottom-right corner, with both ends given as ARGB values.
QLinearGradient diagonal(const QRectF& r, QRgb from, QRgb to) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor::fromRgba(from));
    g.setColorAt(1, QColor::fromRgba(to));
    return g;
}

// White text with a dark shadow under it.
void shadowedText(QPainter& p, const QRectF& box, const QString& text, const QFont& font) {
    p.setFont(font);
    p.setPen(fw::Theme::withOpacity(fw::colors::black, 0.5));
    // The shadow goes down first, 1 px right and 2 px down at half-opacity black, so the white
    // text drawn next sits on top of it.
    p.drawText(box.translated(1, 2), Qt::AlignCenter, text);
    p.setPen(fw::colors::white);
    p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

// ---- NumberCell ----

NumberCell::NumberCell(int number, QWidget* parent) : QAbstractButton(parent), number_(number) {
    // The cell's text carries its number for both drawing and the cache key.
    setText(QString::number(number));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void NumberCell::setRole(Role role) {
    // An unchanged role skips the repaint.
    if (role == role_) return;
    role_ = role;
    update();
}

void NumberCell::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    update();
}

void NumberCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Ten cells are drawn on every frame of the board: at rest (no pulse) each look is
    // drawn once; a pulsing cell draws itself anew while it pulses.
    if (scale_ == 1.0) {
        // The key has the role and number but not the scale, because only cells at scale 1 reach
        // the cache.
        const QString key = QStringLiteral("number-cell|%1|%2").arg(static_cast<int>(role_)).arg(text());
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) { drawCell(q); }));
        return;
    }
    drawCell(p);
}

void NumberCell::drawCell(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    // Room is kept around the circle for the pulse and the glow.
    const double side = std::min(width(), height()) / 1.25 * scale_;
    const QRectF circle(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));

    // The purple default stays for Role::None.
    QRgb from = 0xFF7E57C2, to = 0xFF512DA8;
    QColor glow = fw::Theme::withOpacity(fw::colors::black, 0.3);
    switch (role_) {
        // Both uses the selected blue fill, but its glow is green to mark a match.
        case Role::Both:
            from = 0xFF2196F3, to = 0xFF1565C0;
            glow = fw::Theme::withOpacity(QColor::fromRgba(0xFF4CAF50), 0.6);
            break;
        case Role::Selected:
            from = 0xFF2196F3, to = 0xFF1565C0;
            glow = fw::Theme::withOpacity(QColor::fromRgba(0xFF2196F3), 0.6);
            break;
        case Role::Generated:
            from = 0xFFF44336, to = 0xFFC62828;
            glow = fw::Theme::withOpacity(QColor::fromRgba(0xFFF44336), 0.6);
            break;
        case Role::None:
            break;
    }
    // The glow is painted before the disc, so the disc covers its inner part.
    paint::glow(p, circle, side / 2, glow, 8, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(diagonal(circle, from, to));
    p.drawEllipse(circle);
    shadowedText(p, circle, text(), paint::font(28, QFont::Bold));
}

// ---- Chip ----

Chip::Chip(Kind kind, const QString& text, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
    setText(text);
    // Checkable, so isChecked decides which look paintEvent draws.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Chip::sizeHint() const {
    if (kind_ == Kind::RoundLength) {
        const QFontMetricsF m(paint::font(15, QFont::Bold));
        // A round-length chip is sized to its text at 15 bold plus 24 px of padding, and is always
        // 36 px high.
        return {static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 24, 36};
    }
    const QFontMetricsF m(paint::font(18, QFont::Bold));
    const int textWidth = static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 20;
    // Stake chips are 70×44. Only the custom chip widens, to its text plus 20 px when that is more
    // than 70, so a long amount still fits.
    return {kind_ == Kind::Custom ? std::max(70, textWidth) : 70, 44};
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    // The 1 px inset keeps the selected chip's 2 px outline from being clipped at the widget's
    // edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    if (kind_ == Kind::RoundLength) {
        if (selected) {
            QLinearGradient g(box.topLeft(), box.topRight());
            g.setColorAt(0, QColor::fromRgba(0xFF1E88E5));
            g.setColorAt(1, QColor::fromRgba(0xFF1565C0));
            p.setBrush(g);
        } else {
            p.setBrush(fw::Theme::withOpacity(fw::colors::white, 0.2));
        }
        // A radius of half the height makes the round-length chip a pill.
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(fw::colors::white);
        p.setFont(paint::font(15, selected ? QFont::Bold : QFont::Normal));
        p.drawText(box, Qt::AlignCenter, text());
        return;
    }
    const double radius = 12;
    if (selected) {
        // The selected custom chip is flat purple and selected presets get an orange gradient.
        // Both get the same yellow outline.
        if (kind_ == Kind::Custom) {
            p.setBrush(QColor::fromRgba(0xFF6A1B9A));
        } else {
            QLinearGradient g(box.topLeft(), box.bottomRight());
            g.setColorAt(0, QColor::fromRgba(0xFFF57C00));
            g.setColorAt(1, QColor::fromRgba(0xFFE65100));
            p.setBrush(g);
        }
        p.setPen(QPen(QColor::fromRgba(0xFFFFEB3B), 2));
        p.drawRoundedRect(box, radius, radius);
        p.setPen(fw::colors::white);
        p.setFont(paint::font(18, QFont::Bold));
    } else {
        p.setBrush(fw::colors::black26);
        p.drawRoundedRect(box, radius, radius);
        p.setPen(fw::colors::white70);
        p.setFont(paint::font(16));
    }
    p.drawText(box, Qt::AlignCenter, text());
}

// ---- TimerRing ----

TimerRing::TimerRing(QWidget* parent) : QWidget(parent), colour_(QColor::fromRgba(0xFF2196F3)) { setFixedSize(40, 40); }

void TimerRing::set(double fill, const QColor& colour) {
    // The clamp comes before the comparison, so 1.3 followed by 1.5 both store 1.0 and the second
    // call skips the repaint.
    fill = std::clamp(fill, 0.0, 1.0);
    if (fill == fill_ && colour == colour_) return;
    fill_ = fill;
    colour_ = colour;
    update();
}

void TimerRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 3 px inset keeps the 4 px pen inside the fixed 40×40 widget.
    const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(fw::Theme::withOpacity(fw::colors::white, 0.24), 4));
    p.drawEllipse(ring);
    p.setPen(QPen(colour_, 4, Qt::SolidLine, Qt::FlatCap));
    // Qt measures arcs in sixteenths of a degree. The start is 12 o'clock, and a negative span
    // runs clockwise, so a fill of 0.25 gives −1440, a clockwise quarter from the top.
    p.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(fill_ * 360 * 16)));
}

// ---- ResultCard ----

ResultCard::ResultCard(int selectedNumber, int generatedNumber, bool win, QString amountText, QWidget* parent)
    : QWidget(parent), selected_(selectedNumber), generated_(generatedNumber), win_(win), amountText_(std::move(amountText)) {
    // Below the strip's 80 there is room for its scroll bar when the cards run past the width.
    setFixedSize(90, 72);
}

void ResultCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    // Green for a win and red for a loss, each a diagonal gradient.
    p.setBrush(win_ ? diagonal(box, 0xFF388E3C, 0xFF1B5E20) : diagonal(box, 0xFFD32F2F, 0xFFB71C1C));
    p.drawRoundedRect(box, 12, 12);

    const double d = 24, top = 12;
    // Three touching 24 px slots around the centre: the chosen number at −36, the arrow at −12,
    // the drawn number at +12.
    const QRectF chosen(box.center().x() - 36, top, d, d);
    const QRectF drawn(box.center().x() + 12, top, d, d);
    p.setBrush(fw::Theme::withOpacity(fw::colors::white, 0.25));
    p.drawEllipse(chosen);
    p.drawEllipse(drawn);
    p.setPen(fw::colors::white);
    p.setFont(paint::font(13, QFont::Bold));
    p.drawText(chosen, Qt::AlignCenter, QString::number(selected_));
    p.drawText(drawn, Qt::AlignCenter, QString::number(generated_));
    p.setFont(fw::Icons::font(16));
    p.drawText(QRectF(box.center().x() - 12, top, d, d), Qt::AlignCenter, fw::Icons::glyph("arrow_forward"));

    p.setPen(win_ ? QColor::fromRgba(0xFFFFF176) : fw::colors::white70);
    p.setFont(paint::font(15, QFont::Bold));
    // The amount line starts at 42 and is 26 high, so it ends at 68, inside the 72 px card.
    p.drawText(QRectF(box.left(), top + d + 6, box.width(), 26), Qt::AlignCenter, amountText_);
}

// ---- NumberBadge ----

NumberBadge::NumberBadge(int number, const QColor& fill, const QColor& glow, QWidget* parent)
    : QWidget(parent), number_(number), fill_(fill), glow_(glow) {
    setFixedSize(64, 64);
}

void NumberBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 50 px circle centred in the 64 px badge leaves 7 px on each side for the 6 px glow.
    const QRectF circle(7, 7, 50, 50);
    paint::glow(p, circle, 25, glow_, 6, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawEllipse(circle);
    shadowedText(p, circle, QString::number(number_), paint::font(22, QFont::Bold));
}

// ---- ConfettiView ----

namespace {
constexpr int kPiecesPerBurst = 20;
// The chance, per frame, of another burst while the controller is animating.
constexpr double kEmissionFrequency = 0.05;
constexpr double kMinBlast = 2.0, kMaxBlast = 5.0;
constexpr double kGravity = 0.2;
// The share of velocity lost on each frame, before gravity is added.
constexpr double kDrag = 0.05;
// The blast force is given per frame at this scale of pixels.
constexpr double kSpeedScale = 4.0;
// Fanned out this far to either side of straight down.
constexpr double kSpread = 1.0;
const QRgb kConfettiColours[] = {0xFF4CAF50, 0xFFFFEB3B, 0xFFE91E63, 0xFFFF9800, 0xFF2196F3, 0xFF9C27B0};
}  // namespace

ConfettiView::ConfettiView(fw::AnimationController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller), ticker_(new fw::FrameTicker(this)) {
    // The overlay lets taps through to the widgets under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(ticker_, &fw::FrameTicker::tick, this, [this] { onFrame(); });
    connect(controller_, &fw::AnimationController::statusChanged, this, [this](fw::AnimationController::Status status) {
        // Only a forward run starts the confetti. The first frame after it always bursts.
        if (status != fw::AnimationController::Status::Forward) return;
        firstBurst_ = true;
        ticker_->start();
    });
}

ConfettiView::~ConfettiView() { ticker_->stop(); }

bool ConfettiView::isRunning() const { return ticker_->isActive(); }

void ConfettiView::emitBurst() {
    const QPointF origin(width() / 2.0, 0);
    for (int i = 0; i < kPiecesPerBurst; ++i) {
        Piece piece;
        piece.position = origin;
        // Straight down, fanned out a little.
        const double angle = std::numbers::pi / 2 + (scatter_.nextDouble() * 2 - 1) * kSpread;
        // A force of 2 to 5 times 4 gives each piece 8 to 20 px per frame at the start.
        const double force = (kMinBlast + (kMaxBlast - kMinBlast) * scatter_.nextDouble()) * kSpeedScale;
        piece.velocity = QPointF(std::cos(angle) * force, std::sin(angle) * force);
        const double t = scatter_.nextDouble();
        // One t sets both sides, so every piece keeps a 2:1 shape, from 20×10 up to 30×15.
        piece.size = QSizeF(20 + 10 * t, 10 + 5 * t);
        piece.colour = QColor::fromRgba(kConfettiColours[scatter_.nextInt(6)]);
        piece.angle = scatter_.nextDouble() * 360;
        // Each piece turns between −10 and 10 degrees per frame.
        piece.spin = (scatter_.nextDouble() - 0.5) * 20;
        pieces_.push_back(piece);
    }
}

void ConfettiView::onFrame() {
    // After the first burst, each frame adds a burst with a chance of kEmissionFrequency, and only
    // while the controller is still animating.
    if (controller_->isAnimating() && (firstBurst_ || scatter_.nextDouble() < kEmissionFrequency)) {
        firstBurst_ = false;
        emitBurst();
    }
    for (auto& piece : pieces_) {
        // Drag comes before gravity: a velocity of (0, 10) becomes 9.5 and then 9.7, and the piece
        // moves 9.7 px.
        piece.velocity *= 1.0 - kDrag;
        piece.velocity.ry() += kGravity;
        piece.position += piece.velocity;
        piece.angle += piece.spin;
    }
    // Pieces are dropped only 40 px below the bottom edge, so a rotated piece up to 30 px wide has
    // fully left the view.
    const double bottom = height() + 40;
    std::erase_if(pieces_, [bottom](const Piece& piece) { return piece.position.y() > bottom; });
    // The ticker stops only when no pieces remain and the controller is done, so pieces still
    // falling finish their fall.
    if (pieces_.empty() && !controller_->isAnimating()) ticker_->stop();
    update();
}

void ConfettiView::paintEvent(QPaintEvent*) {
    if (pieces_.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const auto& piece : pieces_) {
        p.save();
        p.translate(piece.position);
        p.rotate(piece.angle);
        p.setBrush(piece.colour);
        // The rectangle is centred on the translated origin, so the rotation turns the piece about
        // its own centre.
        p.drawRect(QRectF(QPointF(-piece.size.width() / 2, -piece.size.height() / 2), piece.size));
        p.restore();
    }
}

// ---- LottieView ----

LottieView::LottieView(const QString& assetName, QWidget* parent) : QWidget(parent), ticker_(new fw::FrameTicker(this)) {
    // When the load succeeds, frames_ gets one empty slot per frame, and each slot is rendered the
    // first time it is painted.
    animation_ = rlottie::Animation::loadFromFile(fw::Assets::path(assetName).toStdString(), false);
    if (animation_) {
        // A file that reports no frame rate is played at 30 frames per second.
        frameRate_ = animation_->frameRate() > 0 ? animation_->frameRate() : 30.0;
        frames_.resize(animation_->totalFrame());
    } else {
        qCWarning(app::lcApp, "Cannot load the animation %s", qPrintable(assetName));
    }
    connect(ticker_, &fw::FrameTicker::tick, this, [this] { onFrame(); });
}

LottieView::~LottieView() { ticker_->stop(); }

void LottieView::showEvent(QShowEvent*) {
    if (!animation_ || frames_.empty()) return;
    // The start is back-dated by the time of the current frame, so a view that is shown again
    // carries on from where it stopped. Frame 45 at 30 fps is moved 1500 ms back.
    startedMs_ = fw::Clock::instance().now().count() - static_cast<qint64>(frame_ * 1000.0 / frameRate_);
    ticker_->start();
}

void LottieView::hideEvent(QHideEvent*) { ticker_->stop(); }

void LottieView::resizeEvent(QResizeEvent*) {
    // The cached frames are for the old size.
    for (auto& image : frames_) image = QImage();
}

void LottieView::onFrame() {
    const qint64 elapsed = fw::Clock::instance().now().count() - startedMs_;
    // The frame follows elapsed time and wraps around the frame count: 2500 ms at 30 fps is frame
    // 75, which is frame 15 of a 60-frame animation.
    const int next = static_cast<int>(static_cast<qint64>(elapsed * frameRate_ / 1000.0) % static_cast<qint64>(frames_.size()));
    // Repaints only when the frame index changes, not on every tick.
    if (next == frame_) return;
    frame_ = next;
    update();
}

const QImage& LottieView::frameImage(int index) {
    QImage& image = frames_[static_cast<std::size_t>(index)];
    size_t w = 0, h = 0;
    animation_->size(w, h);
    QSizeF fit(static_cast<double>(w), static_cast<double>(h));
    // The animation's own size is scaled to fit the widget with its aspect kept, then taken to
    // device pixels with a floor of 1×1.
    fit.scale(QSizeF(size()), Qt::KeepAspectRatio);
    const double ratio = devicePixelRatioF();
    const QSize pixels(std::max(1, static_cast<int>(fit.width() * ratio)), std::max(1, static_cast<int>(fit.height() * ratio)));
    // A frame is rendered again when its slot is empty or its pixel size differs, for example
    // after a change of device pixel ratio.
    if (image.isNull() || image.size() != pixels) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // rlottie draws straight into the QImage's buffer, using its bytes per line as the stride.
        rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), static_cast<size_t>(pixels.width()),
                                 static_cast<size_t>(pixels.height()), static_cast<size_t>(image.bytesPerLine()));
        animation_->renderSync(static_cast<size_t>(index), surface);
        // With the ratio set, deviceIndependentSize gives the logical size that paintEvent
        // centres.
        image.setDevicePixelRatio(ratio);
    }
    return image;
}

void LottieView::paintEvent(QPaintEvent*) {
    if (!animation_ || frames_.empty()) return;
    const QImage& image = frameImage(frame_);
    const QSizeF shown = image.deviceIndependentSize();
    QPainter p(this);
    // The frame is centred, and any space left over on the long side stays transparent.
    p.drawImage(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), image);
}

// ---- Panel ----

Panel::Panel(const QColor& fill, double radius, QWidget* parent) : QWidget(parent), fill_(fill), radius_(radius) {}

void Panel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    // The panel fills its whole rectangle with its colour at its own corner radius.
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

// ---- StepDisc ----

StepDisc::StepDisc(QString number) : number_(std::move(number)) { setFixedSize(30, 30); }

void StepDisc::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fw::colors::deepPurple);
    p.drawEllipse(QRectF(rect()));
    p.setPen(fw::colors::white);
    p.setFont(paint::font(14, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, number_);
}

// ---- CellGrid ----

CellGrid::CellGrid(std::vector<NumberCell*> cells) : cells_(std::move(cells)) {
    // The cells become children of the grid and are placed by hand in resizeEvent rather than by a
    // layout.
    for (auto* cell : cells_) cell->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CellGrid::resizeEvent(QResizeEvent*) {
    // Five columns and two rows with 10 px gaps leave 40 px of horizontal and 10 px of vertical
    // gap. The side is the largest square that fits both ways: 440×210 gives min(80, 100) = 80,
    // and the block is centred with left 0 and top 20.
    const int side = std::max(1, std::min((width() - 40) / 5, (height() - 10) / 2));
    const int left = (width() - (5 * side + 40)) / 2, top = (height() - (2 * side + 10)) / 2;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        // Cells 0 to 4 fill the top row and cells 5 to 9 the bottom row.
        const int column = static_cast<int>(i % 5), row = static_cast<int>(i / 5);
        cells_[i]->setGeometry(left + column * (side + 10), top + row * (side + 10), side, side);
    }
}

// ---- ResultFrame ----

ResultFrame::ResultFrame(bool win) : win_(win) {}

void ResultFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(win_ ? 0xFF2E7D32 : 0xFF424242));
    p.drawRoundedRect(QRectF(rect()), 24, 24);
    // The inner card is inset 14 px with a radius of 20 inside the outer radius of 24. Its glow is
    // painted before its gradient fill.
    const QRectF card = QRectF(rect()).adjusted(14, 14, -14, -14);
    paint::glow(p, card, 20, win_ ? fw::Theme::withOpacity(fw::colors::green, 0.5) : fw::Theme::withOpacity(fw::colors::black, 0.5), 10, 1);
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0, QColor::fromRgba(win_ ? 0xFF388E3C : 0xFF616161));
    fill.setColorAt(1, QColor::fromRgba(win_ ? 0xFF1B5E20 : 0xFF212121));
    p.setBrush(fill);
    p.drawRoundedRect(card, 20, 20);
}

}  // namespace app::wingo
