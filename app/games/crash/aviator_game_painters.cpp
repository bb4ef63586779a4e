/*
 * Draws the crash game's flight area from cached pixmaps and keeps its overlay labels in place.
 * The page pushes a State through setState, which touches a label only when its text or colour
 * changed, then repaints the whole widget if the page size changed or only the plane's region if
 * not. Every frame of the plane and cloud animation controllers calls refreshPlane or
 * refreshClouds, which mark dirty the union of where a part was and where it is now. prepareCaches
 * builds the sky, skyline, clouds and tinted plane once per size and pixel ratio. Painting and the
 * dirty-region maths share cloudBox, planeGroupTopLeft and planeTilt, so both agree on where each
 * part is.
 */
#include "games/crash/aviator_game_painters.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "animation_controller.h"
#include "assets.h"
#include "colors.h"
#include "format.h"
#include "games/crash/aviator_activity_panels.h"
#include "games/crash/aviator_round.h"
#include "theme.h"
#include "widgets/money_text.h"
#include "widgets/paint_helpers.h"
#include "widgets/plain_label.h"

namespace app::aviator {
namespace {

using fw::Theme;

// Height of the skyline strip, drawn flush with the widget's bottom edge.
constexpr double kSkylineHeight = 60.0;
constexpr double kPlaneWidth = 80.0;
constexpr double kPlaneHeight = 60.0;
constexpr double kBadgeGap = 8.0;
constexpr int kCloudMargin = 8;  // room for the base's shadow around a cloud's box

// Top and bottom stops of the vertical sky gradient cached in sky_.
const QColor kSkyTop(0x0B, 0x16, 0x3A);
const QColor kSkyBottom(0x3C, 0x4F, 0x8C);

QColor alpha(const QColor& c, double opacity) { return Theme::withOpacity(c, opacity); }

// Colours the label through its palette's WindowText role, leaving its font and style sheet
// untouched.
void placeLabelColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace

// Built once, on the first call. Cloud i has size 60+20i, top 50+80i and phase 0.25i: cloud 0 is
// 60 at top 50 with phase 0, cloud 3 is 120 at top 290 with phase 0.75. The three colours cycle,
// so cloud 3 reuses the first one.
const std::array<Cloud, 4>& clouds() {
    static const std::array<Cloud, 4> all = [] {
        const QColor colours[] = {QColor(0x66, 0xCC, 0xFF), QColor(0x33, 0x99, 0xFF), QColor(0x00, 0x88, 0xDD)};
        std::array<Cloud, 4> out{};
        for (int i = 0; i < 4; ++i) out[i] = Cloud{60.0 + 20.0 * i, 50.0 + 80.0 * i, 0.25 * i, colours[i % 3]};
        return out;
    }();
    return all;
}

// i must be 0 to 3, since it indexes the four clouds unchecked. The phase shifts each cloud along
// the drift, and the fractional part wraps it back to the left edge. For example, cloud 1 at c =
// 0.9 gives t = 1.15 and frac 0.15. On a 1280-wide page its box is then x = 192 − 35 = 157, 112
// wide and 70 high.
QRectF cloudBox(int i, double c, double pageWidth) {
    const Cloud& cloud = clouds()[static_cast<std::size_t>(i)];
    const double t = c + cloud.phase;
    const double frac = t - std::floor(t);
    return QRectF(pageWidth * frac - cloud.size / 2.0, cloud.top, 1.6 * cloud.size, cloud.size);
}

// The climb is 8 px per multiplier step, capped at a fifth of the height. On a 1280×720 page,
// 10.00× climbs 80 px, and from 18.00× on the climb stays at 144 px. The group's left edge sits at
// 512.
QPointF planeGroupTopLeft(double multiplier, double planeBob, QSizeF page) {
    const double climb = std::min(8.0 * multiplier, 0.2 * page.height());
    return QPointF(0.4 * page.width(), 0.3 * page.height() - climb + planeBob);
}

// For s from 0 to 1, sin(πs) goes 0 → 1 → 0, so the tilt peaks at 0.1 rad (about 5.7°) at s = 0.5.
double planeTilt(double s) { return 0.1 * std::sin(std::numbers::pi * s); }

// ---- FlightArea ----

FlightArea::FlightArea(fw::AnimationController* plane, fw::AnimationController* clouds, QWidget* parent)
    : QWidget(parent),
      plane_(plane),
      clouds_(clouds),
      multiplierLabel_(plainLabel({}, this)),
      winRateBadge_(plainLabel({}, this)),
      betBadge_(plainLabel({}, this)),
      activeBets_(new ActiveBetsPanel(this)) {
    // paintEvent starts by drawing a full-size sky pixmap, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A zero height would give prepareCaches an empty size, and it would return without building
    // anything.
    setMinimumHeight(1);

    multiplierLabel_->setObjectName("multiplierLabel");
    multiplierLabel_->setFont(paint::font(60, QFont::Bold));
    multiplierLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The big multiplier lies over the sky only for show, so clicks pass through it.
    multiplierLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

    winRateBadge_->setObjectName("winRateBadge");
    winRateBadge_->setFont(paint::font(13, QFont::Bold));
    winRateBadge_->setStyleSheet("QLabel { background: rgba(0,0,0,0.54); color: white; border-radius: 8px; padding: 6px 10px; }");
    winRateBadge_->hide();

    betBadge_->setObjectName("betBadge");
    betBadge_->setFont(paint::font(15, QFont::Bold));
    betBadge_->setStyleSheet(
        "QLabel { background: rgba(0,0,0,0.6); color: white; border: 2px solid #FFC107; border-radius: 16px; padding: 6px 16px; }");
    betBadge_->hide();

    activeBets_->setObjectName("activeBets");
    // Children made later stack higher, and activeBets_ is made after betBadge_. Raising the badge
    // keeps it above the panel.
    betBadge_->raise();  // the topmost layer

    // Every frame of either animation moves something in the picture.
    connect(plane_, &fw::AnimationController::valueChanged, this, [this] { refreshPlane(); });
    connect(clouds_, &fw::AnimationController::valueChanged, this, [this] { refreshClouds(); });
    // Pushes the default state once, so the label, its colour and the plane region are set up
    // before the first paint.
    setState(state_);
}

// Two decimals and a times sign: 1.5 becomes "1.50×".
QString FlightArea::multiplierText(double multiplier) { return fw::Format::fixed(multiplier, 2) + "×"; }

// The current value is stake × multiplier. A 50 stake at 2.34× shows CURRENT as 117, both amounts
// formatted by rupees with no decimals.
QString FlightArea::betBadgeText(double bet, double multiplier) {
    return "BET: " + rupees(bet, 0) + " • CURRENT: " + rupees(bet * multiplier, 0);
}

void FlightArea::setState(const State& state) {
    // Compared before state_ is overwritten: a new page size moves every part, not just the plane.
    const bool moved = state.page != state_.page;
    state_ = state;
    const QString value = multiplierText(state.multiplier);
    // Runs at every tick, so the text is set only when it changed.
    if (multiplierLabel_->text() != value) multiplierLabel_->setText(value);
    // The palette changes only when the multiplier crosses into another band.
    const QColor colour = bandFor(state.multiplier).text;
    if (colour != multiplierColour_) {
        multiplierColour_ = colour;
        placeLabelColour(multiplierLabel_, colour);
    }

    // With no win rate the text is empty and the badge is hidden.
    const QString rate = state.winRate ? "Win Rate: " + fw::Format::fixed(*state.winRate, 1) + "%" : QString();
    if (winRateBadge_->text() != rate) {
        winRateBadge_->setText(rate);
        winRateBadge_->adjustSize();
    }
    winRateBadge_->setVisible(state.winRate.has_value());

    const QString badge = state.showBetBadge ? betBadgeText(state.currentBet, state.multiplier) : QString();
    bool badgeResized = false;
    // A new badge text can change the badge's width. Its centred position depends on that width,
    // so placeOverlays runs again.
    if (betBadge_->text() != badge) {
        betBadge_->setText(badge);
        betBadge_->adjustSize();
        badgeResized = true;
    }
    betBadge_->setVisible(state.showBetBadge);
    if (moved || badgeResized) placeOverlays();
    // The multiplier label repaints itself through setText. Without a page change, only the
    // plane's old and new boxes need painting.
    if (moved)
        update();
    else
        refreshPlane();
}

// Measured again only when the badge text changes, which is why badgeText_ and badgeSize_ are
// mutable in this const method. The group is as wide as the wider of the badge and the 80 px
// plane, and as high as the badge plus 8 plus 60.
QSizeF FlightArea::planeGroupSize() const {
    const QString text = multiplierText(state_.multiplier);
    if (text != badgeText_) {
        const QFontMetricsF metrics(paint::font(24, QFont::Bold));
        badgeText_ = text;
        badgeSize_ = QSizeF(metrics.horizontalAdvance(text) + 24, metrics.height() + 8);
    }
    return QSizeF(std::max(badgeSize_.width(), kPlaneWidth), badgeSize_.height() + kBadgeGap + kPlaneHeight);
}

// Uses the same turn about the group's centre as paintPlaneGroup. mapRect gives the upright box
// around the tilted group, and the 3 px margin covers the badge border and antialiasing.
QRect FlightArea::planeBounds() const {
    const QSizeF group = planeGroupSize();
    const QPointF topLeft = planeGroupTopLeft(state_.multiplier, state_.planeBob, state_.page);
    QTransform turn;
    turn.translate(topLeft.x() + group.width() / 2, topLeft.y() + group.height() / 2);
    turn.rotateRadians(planeTilt(plane_->value()));
    turn.translate(-group.width() / 2, -group.height() / 2);
    return turn.mapRect(QRectF(QPointF(0, 0), group)).toAlignedRect().adjusted(-3, -3, 3, 3);
}

// Grows the box by the pixmap's shadow margin, plus 1 px for rounding to whole pixels.
QRect FlightArea::cloudBounds(int i) const {
    const QRectF box = cloudBox(i, clouds_->value(), state_.page.width());
    return box.adjusted(-kCloudMargin, -kCloudMargin, kCloudMargin, kCloudMargin).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Painting the union clears the pixels the plane left behind. On the first call shownPlane_ is
// empty, and the union is just the new box.
void FlightArea::refreshPlane() {
    const QRect now = planeBounds();
    update(shownPlane_.united(now));
    shownPlane_ = now;
}

// Each cloud dirties the union of its old and new boxes, clipped to the widget. When a cloud wraps
// from the right edge to the left, that union spans the full width in the cloud's band.
void FlightArea::refreshClouds() {
    QRegion dirty;
    for (int i = 0; i < static_cast<int>(shownClouds_.size()); ++i) {
        const QRect now = cloudBounds(i);
        dirty += shownClouds_[static_cast<std::size_t>(i)].united(now).intersected(rect());
        shownClouds_[static_cast<std::size_t>(i)] = now;
    }
    update(dirty);
}

// Overlay positions and all size-keyed caches depend on the size, so the whole area repaints.
void FlightArea::resizeEvent(QResizeEvent*) {
    placeOverlays();
    prepareCaches();
    update();
}

void FlightArea::placeOverlays() {
    const int w = width(), h = height();
    // As wide as the widest multiplier, so a new value repaints only around the text.
    const QFontMetricsF metrics(multiplierLabel_->font());
    // Fixed at the width of the widest expected text, three digits before the point, so the label
    // does not resize or move as the value grows. It is capped at the widget's width.
    const int labelWidth = std::min(w, static_cast<int>(std::ceil(metrics.horizontalAdvance("000.00×"))) + 16);
    // Placed at 5 % of the page height, taken from the state rather than from this widget.
    multiplierLabel_->setGeometry((w - labelWidth) / 2, qRound(0.05 * state_.page.height()), labelWidth,
                                  static_cast<int>(std::ceil(metrics.height())));
    winRateBadge_->move(10, 10);
    activeBets_->move(w - activeBets_->width() - 10, 10);
    // Centred, with its bottom 70 px above the widget's bottom, clear of the 60 px skyline.
    betBadge_->move((w - betBadge_->width()) / 2, h - 70 - betBadge_->height());
}

// cacheDpr_ is updated only at the end. Each check below compares against the previous ratio, so a
// ratio change rebuilds all three caches.
void FlightArea::prepareCaches() {
    const qreal dpr = devicePixelRatioF();
    const QSize size = this->size();
    // An empty size keeps the old caches.
    if (size.isEmpty()) return;

    // Pixmap sizes are in device pixels, hence the comparison with size × dpr.
    if (sky_.size() != size * dpr || cacheDpr_ != dpr) {
        QPixmap sky(size * dpr);
        sky.setDevicePixelRatio(dpr);
        QPainter p(&sky);
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, kSkyTop);
        g.setColorAt(1, kSkyBottom);
        p.fillRect(QRect(QPoint(0, 0), size), g);
        sky_ = sky;
    }

    const QSize stripSize(size.width(), static_cast<int>(kSkylineHeight));
    if (skyline_.size() != stripSize * dpr || cacheDpr_ != dpr) {
        // The skyline picture scaled to cover the strip and cropped about its centre; its
        // dark buildings are kept and its light sky let through, darkened by black at 26 %.
        const QImage source = fw::Assets::pixmap("assets/silhoutte.jfif").toImage();
        // Starts transparent, so a missing skyline asset leaves an empty strip.
        QImage strip(stripSize * dpr, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        if (!source.isNull()) {
            // The larger ratio makes the scaled image cover the strip in both directions. Rounding
            // up keeps ox and oy at zero or more, so every row and column read lies inside it. For
            // example, a 1280×60 strip and an 800×400 source give scale 1.6, a 1280×640 image and
            // oy = 290.
            const double scale =
                std::max(strip.width() / static_cast<double>(source.width()), strip.height() / static_cast<double>(source.height()));
            const QImage scaled =
                source
                    .scaled(qCeil(source.width() * scale), qCeil(source.height() * scale), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32);
            const int ox = (scaled.width() - strip.width()) / 2, oy = (scaled.height() - strip.height()) / 2;
            for (int y = 0; y < strip.height(); ++y) {
                const auto* in = reinterpret_cast<const QRgb*>(scaled.constScanLine(y + oy));
                auto* out = reinterpret_cast<QRgb*>(strip.scanLine(y));
                for (int x = 0; x < strip.width(); ++x) {
                    const int grey = qGray(in[x + ox]);
                    // Light pixels fade out: grey 255 gives alpha 0, grey 170 gives 127 and grey
                    // 85 or darker is opaque. Grey 100 gives a = 232 and v = 74 × 232 / 255 = 67.
                    // Since v never exceeds a, the pixel is valid premultiplied.
                    const int a = std::clamp((255 - grey) * 3 / 2, 0, 255);
                    const int v = grey * 74 / 100 * a / 255;
                    out[x] = qRgba(v, v, v, a);
                }
            }
        }
        strip.setDevicePixelRatio(dpr);
        skyline_ = QPixmap::fromImage(strip);
    }

    // Clouds and the plane depend only on the pixel ratio, not the widget size. They are built on
    // the first call and again when the ratio changes.
    if (cacheDpr_ != dpr || cloudPixmaps_[0].isNull()) {
        for (std::size_t i = 0; i < clouds().size(); ++i)
            cloudPixmaps_[i] = _buildRealisticCloud(clouds()[i].colour, clouds()[i].size, dpr);
        QImage planeImage(QSize(static_cast<int>(kPlaneWidth), static_cast<int>(kPlaneHeight)) * dpr, QImage::Format_ARGB32_Premultiplied);
        planeImage.fill(Qt::transparent);
        {
            QPainter p(&planeImage);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(planeImage.rect(), fw::Assets::pixmap("assets/airplane.png"));
            // SourceIn keeps the drawn plane's alpha and replaces its colour, so the plane's shape
            // comes out solid red accent.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(planeImage.rect(), fw::colors::redAccent);
        }
        planeImage.setDevicePixelRatio(dpr);
        planePixmap_ = QPixmap::fromImage(planeImage);
    }
    cacheDpr_ = dpr;
}

QPixmap FlightArea::_buildRealisticCloud(const QColor& colour, double s, qreal dpr) {
    const QSizeF box(1.6 * s, s);
    // The box plus the shadow margin on each side. For s = 60 that is 96×60 plus 16 each way,
    // 112×76 logical pixels, times the ratio.
    const QSize pixels = (box + QSizeF(2 * kCloudMargin, 2 * kCloudMargin)).toSize() * dpr;
    // The shapes overlap, so the cloud is drawn whole first and then laid down at 85 %.
    QImage shapes(pixels, QImage::Format_ARGB32_Premultiplied);
    shapes.setDevicePixelRatio(dpr);
    shapes.fill(Qt::transparent);
    {
        QPainter p(&shapes);
        p.setRenderHint(QPainter::Antialiasing);
        // Shifts the origin by the margin, so the shadow's outward spread stays inside the image.
        p.translate(kCloudMargin, kCloudMargin);
        p.setPen(Qt::NoPen);

        // The cloud's base: the lower 55 % of the box, inset 0.2 s on each side.
        const QRectF base(0.2 * s, s - 0.55 * s, 1.2 * s, 0.55 * s);
        // Three rings, shifted 2 px down. The widest (k = 3) is faintest at 0.03 and the tightest
        // is 0.09.
        for (int k = 3; k >= 1; --k) {  // a faint drop shadow under the base
            p.setBrush(alpha(fw::colors::black, 0.03 * (4 - k)));
            p.drawRoundedRect(base.translated(0, 2).adjusted(-k, -k + 2, k, k), 0.3 * s + k, 0.3 * s + k);
        }
        QLinearGradient baseFill(base.topLeft(), base.bottomLeft());
        baseFill.setColorAt(0, colour);
        baseFill.setColorAt(1, alpha(colour, 0.7));
        p.setBrush(baseFill);
        p.drawRoundedRect(base, 0.3 * s, 0.3 * s);

        auto puff = [&p](const QRectF& r, QPointF from, QPointF to, const QColor& a, const QColor& b) {
            QLinearGradient g(from, to);
            g.setColorAt(0, a);
            g.setColorAt(1, b);
            p.setBrush(g);
            p.drawEllipse(r);
        };
        // The left and right puffs sit on the base. The top puff starts at the box's top edge, and
        // a small white highlight lies on it.
        const QRectF left(0, s - 0.25 * s - 0.7 * s, 0.7 * s, 0.7 * s);
        puff(left, left.topLeft(), left.bottomRight(), alpha(colour, 0.9), alpha(colour, 0.7));
        const QRectF right(1.6 * s - 0.8 * s, s - 0.2 * s - 0.8 * s, 0.8 * s, 0.8 * s);
        puff(right, right.topRight(), right.bottomLeft(), alpha(colour, 0.95), alpha(colour, 0.75));
        const QRectF top(0.4 * s, 0, 0.85 * s, 0.85 * s);
        puff(top, top.topLeft(), top.bottomLeft(), colour, alpha(colour, 0.8));
        const QRectF highlight(0.5 * s, 0.15 * s, 0.3 * s, 0.3 * s);
        puff(highlight, highlight.topLeft(), highlight.bottomRight(), alpha(fw::colors::white, 0.9), alpha(fw::colors::white, 0.5));
    }
    QImage cloud(pixels, QImage::Format_ARGB32_Premultiplied);
    cloud.setDevicePixelRatio(dpr);
    cloud.fill(Qt::transparent);
    {
        QPainter p(&cloud);
        p.setOpacity(0.85);
        p.drawImage(0, 0, shapes);
    }
    return QPixmap::fromImage(cloud);
}

void FlightArea::_buildClouds(QPainter& p) const {
    const double c = clouds_->value();
    for (int i = 0; i < static_cast<int>(clouds().size()); ++i) {
        const QRectF box = cloudBox(i, c, state_.page.width());
        // The pixmap includes the margin, so it is drawn that far up and left of the box.
        // cloudBounds uses the same box, so the repainted region matches.
        p.drawPixmap(box.topLeft() - QPointF(kCloudMargin, kCloudMargin), cloudPixmaps_[static_cast<std::size_t>(i)]);
    }
}

void FlightArea::paintPlaneGroup(QPainter& p) const {
    const Band band = bandFor(state_.multiplier);
    const QString text = multiplierText(state_.multiplier);
    const QFont font = paint::font(24, QFont::Bold);
    // Called before badgeSize_ is read, because it refreshes that cache for the current text.
    const QSizeF group = planeGroupSize();
    const QSizeF badge = badgeSize_;
    const double groupWidth = group.width();
    const double groupHeight = group.height();
    const QPointF topLeft = planeGroupTopLeft(state_.multiplier, state_.planeBob, state_.page);

    p.save();
    p.translate(topLeft + QPointF(groupWidth / 2, groupHeight / 2));
    // The same angle as planeBounds, in degrees, about the same centre.
    p.rotate(planeTilt(plane_->value()) * 180.0 / std::numbers::pi);
    p.translate(-groupWidth / 2, -groupHeight / 2);

    const QRectF badgeBox((groupWidth - badge.width()) / 2, 0, badge.width(), badge.height());
    // The amber border appears only for bands that ask for one.
    p.setPen(band.border ? QPen(fw::colors::amber, 2) : Qt::NoPen);
    p.setBrush(alpha(fw::colors::black, 0.54));
    // Inset by 1, so the 2 px pen stays inside the area planeBounds allows for.
    p.drawRoundedRect(badgeBox.adjusted(1, 1, -1, -1), 10, 10);
    p.setFont(font);
    p.setPen(band.text);
    p.drawText(badgeBox, Qt::AlignCenter, text);

    const QPointF plane((groupWidth - kPlaneWidth) / 2, badge.height() + kBadgeGap);
    // An exhaust trail fading from amber at its right end to clear at its left, drawn before the
    // plane so the plane covers it.
    const QRectF trail(plane + QPointF(20, 30), QSizeF(60, 10));
    QLinearGradient fade(trail.topRight(), trail.topLeft());
    fade.setColorAt(0, alpha(fw::colors::amber, 0.8));
    fade.setColorAt(1, fw::colors::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(fade);
    p.drawRoundedRect(trail, 5, 5);
    p.drawPixmap(plane, planePixmap_);
    p.restore();
}

void FlightArea::paintEvent(QPaintEvent*) {
    // Rebuilds lazily when nothing is cached yet or the widget now has another pixel ratio, for
    // example on another screen.
    if (sky_.isNull() || cacheDpr_ != devicePixelRatioF()) prepareCaches();
    QPainter p(this);
    p.drawPixmap(0, 0, sky_);
    _buildClouds(p);
    p.drawPixmap(QPointF(0, height() - kSkylineHeight), skyline_);
    // Antialiasing is turned on only after the sky, clouds and skyline, which are drawn unscaled.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    paintPlaneGroup(p);
}

// ---- the busy ring ----

ProgressIndicator* busySpinner(int diameter, QColor colour, QWidget* parent) {
    // The stroke is a twelfth of the diameter, but at least 2. A diameter of 80 gives 6.67, and 20
    // gives 2. A margin of half the stroke keeps the ring inside the diameter.
    const double stroke = std::max(2.0, diameter / 12.0);
    return new ProgressIndicator({.diameter = diameter,
                                  .stroke = stroke,
                                  .colour = colour,
                                  .motion = progress::shortLap,
                                  .margin = stroke / 2.0,
                                  .track = alpha(colour, 0.2),
                                  .translucent = false,
                                  .clickThrough = true,
                                  .lap = std::chrono::milliseconds(1100)},
                                 parent);
}

}  // namespace app::aviator
