#include "start/splash_screen.h"

#include <QDate>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

#include "accounts/login_screen.h"
#include "animation_controller.h"
#include "auth_client.h"
#include "games/open_rounds.h"
#include "clock.h"
#include "colors.h"
#include "curve.h"
#include "home/home_screen.h"
#include "icons.h"
#include "navigator.h"
#include "theme.h"
#include "widgets/paint_helpers.h"

namespace app {
namespace {

using namespace std::chrono_literals;

const QColor kDarkBlue = fw::colors::blue900;
constexpr double kLogo = 150.0;
constexpr double kTileSize = 40.0;
constexpr double kTileGap = 20.0;
constexpr double kProgressWidth = 160.0;
constexpr double kProgressHeight = 4.0;

struct Tile {
    const char* icon;
    const char* label;
    QColor colour;
};

const Tile kTiles[] = {
    {"flight_takeoff", "Aviator", fw::colors::redAccent},
    {"rotate_right", "Spin", fw::colors::greenAccent},
    {"view_carousel", "Wingo", fw::colors::amberAccent},
    {"palette", "Colors", fw::colors::purpleAccent},
};

QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(SplashScreen::safeOpacity(opacity) * c.alphaF());
    return c;
}

double safeOpacity(double v) { return paint::safeOpacity(v); }

constexpr int kGridStep = 30;

// Antialiased lines one pixel wide, as the grid and the fan are drawn.
void drawThinLines(QPainter& q, const std::vector<QLineF>& lines, const QColor& colour) {
    q.setRenderHint(QPainter::Antialiasing);
    q.setPen(QPen(colour, 1));
    q.drawLines(lines.data(), static_cast<int>(lines.size()));
}

// The grid's lines as cells repeated over a page at whole-pixel scale: the same pixels
// as every line drawn at once. One cell holds the halves of the lines on its sides: lines
// of the page at 0, 30, 60 ... put their first half in the last column or row of one cell
// and their second half in the first of the next.
void paintGridCells(QPainter& p, QSize page, const QColor& colour) {
    const QImage& cell = paint::cachedLayer(p, "splash-grid-cell", QSize(kGridStep, kGridStep), [&](QPainter& q) {
        const double s = kGridStep;
        drawThinLines(q, {{-1, 0, s + 1, 0}, {-1, s, s + 1, s}, {0, -1, 0, s + 1}, {s, -1, s, s + 1}}, colour);
    });
    const QPixmap tile = QPixmap::fromImage(cell);
    // The page has no line at its far edge: where that edge falls on a cell's side, its last
    // column (or row) is taken from the inside of a cell, crossed by the other lines only.
    const int w = page.width() - (page.width() % kGridStep == 0 ? 1 : 0);
    const int h = page.height() - (page.height() % kGridStep == 0 ? 1 : 0);
    p.drawTiledPixmap(QRect(0, 0, w, h), tile);
    if (w < page.width()) p.drawTiledPixmap(QRect(w, 0, 1, h), tile, QPoint(1, 0));
    if (h < page.height()) p.drawTiledPixmap(QRect(0, h, w, 1), tile, QPoint(0, 1));
}

}  // namespace

// ---- GridPainter ----

std::vector<QLineF> GridPainter::gridLines(QSizeF size) {
    std::vector<QLineF> lines;
    const int w = static_cast<int>(size.width()), h = static_cast<int>(size.height());
    for (int y = 0; y < h; y += kGridStep) lines.emplace_back(0, y, size.width(), y);
    for (int x = 0; x < w; x += kGridStep) lines.emplace_back(x, 0, x, size.height());
    return lines;
}

std::vector<QLineF> GridPainter::convergingLines(QSizeF size) {
    std::vector<QLineF> lines;
    const int w = static_cast<int>(size.width());
    for (int x = 0; x < w; x += 60) lines.emplace_back(x, size.height(), size.width() / 2, 0.4 * size.height());
    return lines;
}

void GridPainter::paint(QPainter& p, QSizeF size) const {
    // The lines stay where they are; only their opacity follows the glow. Each set is
    // drawn once in full colour and laid over the page at the glow's opacity: the grid as
    // one cell repeated over the page, the fan in the box its lines span. A layer of the
    // whole page would cost 3.5 MB at 1280 x 720, written in full before the first frame.
    const QSize whole = size.toSize();
    const std::vector<QLineF> fan = convergingLines(size);
    p.save();
    p.setOpacity(safeOpacity(0.15 * glow_));
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    if (ratio != std::floor(ratio)) {
        // Between device pixels neither the cells nor a box's offset would come out alike.
        p.drawImage(QPointF(0, 0),
                    paint::cachedLayer(p, "splash-grid", whole, [&](QPainter& q) { drawThinLines(q, gridLines(size), kDarkBlue); }));
        p.setOpacity(safeOpacity(0.1 * glow_));
        p.drawImage(QPointF(0, 0),
                    paint::cachedLayer(p, "splash-fan", whole, [&](QPainter& q) { drawThinLines(q, fan, fw::colors::purple); }));
        p.restore();
        return;
    }
    paintGridCells(p, whole, kDarkBlue);
    QRectF span;
    for (const QLineF& l : fan) span |= QRectF(l.p1(), l.p2()).normalized();
    // Room for the antialiased pixels beside each line and its square caps.
    const QRect box = span.adjusted(-2, -2, 2, 2).toAlignedRect() & QRect(QPoint(0, 0), whole);
    if (!box.isEmpty()) {
        const QString key = QStringLiteral("splash-fan|%1x%2").arg(whole.width()).arg(whole.height());
        const QImage& image = paint::cachedLayer(p, key, box.size(), [&](QPainter& q) {
            q.translate(-box.topLeft());
            drawThinLines(q, fan, fw::colors::purple);
        });
        p.setOpacity(safeOpacity(0.1 * glow_));
        p.drawImage(box.topLeft(), image);
    }
    p.restore();
}

// ---- SplashScreen ----

double SplashScreen::safeOpacity(double value) { return paint::safeOpacity(value); }

SplashScreen::SplashScreen()
    : _logoController(new fw::AnimationController(2000ms, this)), _backgroundController(new fw::AnimationController(3000ms, this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(_logoController, &fw::AnimationController::valueChanged, this, [this] { onTick(); });
    connect(_backgroundController, &fw::AnimationController::valueChanged, this, [this] { onTick(); });
    _logoController->forward();
    _backgroundController->repeat(false);
    // Not kept and not cancelled: it dies with the page, and a page that has left the
    // screen does not navigate.
    fw::Clock::instance().singleShot(3000ms, this, [this] {
        timeUp_ = true;
        if (settled_) _checkUserAndNavigate();
    });
    settleLeftOverRounds();
}

QCoro::Task<> SplashScreen::settleLeftOverRounds() {
    // Rounds the player's last program left open (it was killed, or the machine went down)
    // are booked before any page shows money.
    if (const std::optional<clients::User> user = clients::Auth::instance().currentUser())
        co_await guard(rounds::settleLeftOver(user->uid));
    settled_ = true;
    if (timeUp_) _checkUserAndNavigate();
}

SplashScreen::~SplashScreen() {
    _logoController->stop();
    _backgroundController->stop();
}

double SplashScreen::glow() const { return 0.5 + 0.5 * fw::Curve::easeInOut().transform(_backgroundController->value()); }

double SplashScreen::logoScale() const { return fw::Curve::elasticOut().transform(_logoController->value()); }

double SplashScreen::rotation() const { return 2.0 * std::numbers::pi * _backgroundController->value(); }

void SplashScreen::onTick() {
    // The tagline follows the logo with a 500 ms fade towards each new value.
    const double target = safeOpacity(logoScale());
    const qint64 now = fw::Clock::instance().now().count();
    if (target != taglineTarget_) {
        taglineFrom_ = taglineOpacity_;
        taglineTarget_ = target;
        taglineStartedMs_ = now;
    }
    const double t = std::min(1.0, static_cast<double>(now - taglineStartedMs_) / 500.0);
    taglineOpacity_ = taglineFrom_ + (taglineTarget_ - taglineFrom_) * t;
    update();
}

void SplashScreen::_checkUserAndNavigate() {
    if (isClosed() || !navigator() || navigator()->top() != this) return;
    fw::Page* next = clients::Auth::instance().currentUser() ? static_cast<fw::Page*>(new HomeScreen) : new LoginScreen;
    navigator()->replace(next);
}

void SplashScreen::_buildGameIcon(QPainter& p, QPointF topLeft, const QString& icon, const QString& label, const QColor& colour) const {
    const QRectF box(topLeft, QSizeF(kTileSize, kTileSize));
    p.setPen(QPen(withOpacity(colour, 0.5), 1));
    p.setBrush(withOpacity(colour, 0.2));
    p.drawRoundedRect(box, 10, 10);
    p.setPen(colour);
    p.setFont(fw::Icons::font(22));
    p.drawText(box, Qt::AlignCenter, fw::Icons::glyph(icon));
    p.setFont(paint::font(10));
    p.drawText(QRectF(box.left() - 20, box.bottom() + 4, kTileSize + 40, 14), Qt::AlignHCenter | Qt::AlignTop, label);
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF page = size();
    const double g = glow(), l = logoScale(), r = rotation();

    p.fillRect(rect(), Qt::black);
    GridPainter(g).paint(p, page);

    p.setPen(Qt::NoPen);
    const int w = std::max(1, width()), h = std::max(1, height());
    for (int i = 0; i < 20; ++i) {
        p.setBrush(withOpacity(i % 2 ? fw::colors::pink : fw::colors::cyan, 0.3 * g));
        p.drawRoundedRect(QRectF((20 * i) % w, ((43 * i) % h) * g, 4, 4), 2, 2);
    }

    // The centred column: logo, title, tagline, tiles, progress bar.
    const QFont title = paint::font(36, QFont::Bold, 2, "RubikDirt");
    const QFont tagline = paint::font(14, QFont::Normal, 3);
    const double titleH = QFontMetricsF(title).height(), taglineH = QFontMetricsF(tagline).height();
    const double tilesH = kTileSize + 18;
    const double columnH = kLogo + 30 + titleH + 15 + taglineH + 50 + tilesH + 50 + kProgressHeight;
    const double cx = page.width() / 2;
    double y = (page.height() - columnH) / 2;

    // Parts at zero scale or opacity leave no mark, and drawing them would load their
    // fonts and build their glow: the first frame (every animation at its start) skips them.
    const bool logoShown = l != 0.0;

    // Logo, scaled by the elastic value about its centre.
    if (logoShown) {
        const QPointF centre(cx, y + kLogo / 2);
        p.save();
        p.translate(centre);
        p.scale(l, l);
        const QRectF circle(-kLogo / 2, -kLogo / 2, kLogo, kLogo);
        paint::glow(p, circle, kLogo / 2, withOpacity(fw::colors::purple, 0.5 * g), 30, 5);
        QRadialGradient fill(QPointF(0, 0), kLogo / 2);
        fill.setColorAt(0, withOpacity(fw::colors::purple, g));
        fill.setColorAt(1, kDarkBlue);
        p.setBrush(fill);
        p.drawEllipse(circle);
        p.rotate(r * 180.0 / std::numbers::pi);
        p.setPen(Qt::white);
        p.setFont(fw::Icons::font(70));
        p.drawText(QRectF(-35, -35, 70, 70), Qt::AlignCenter, fw::Icons::glyph("casino"));
        p.restore();
    }
    y += kLogo + 30;

    paint::gradientText(p, "ZORVANTA", title, QPointF(cx, y + titleH / 2), paint::titleStops());
    y += titleH + 15;

    if (taglineOpacity_ != 0.0) {
        p.setFont(tagline);
        p.setPen(withOpacity(Qt::white, 0.7 * taglineOpacity_));
        p.drawText(QRectF(0, y, page.width(), taglineH), Qt::AlignHCenter | Qt::AlignVCenter, "PLAY. WIN. DOMINATE.");
    }
    y += taglineH + 50;

    if (logoShown) {
        p.save();
        p.setOpacity(safeOpacity(l));
        const double rowW = 4 * kTileSize + 3 * kTileGap;
        for (int i = 0; i < 4; ++i)
            _buildGameIcon(p, QPointF(cx - rowW / 2 + i * (kTileSize + kTileGap), y), kTiles[i].icon, kTiles[i].label, kTiles[i].colour);
        p.restore();
    }
    y += tilesH + 50;

    // A bar that swings between half and full with the glow; it shows no real progress.
    const QRectF track(cx - kProgressWidth / 2, y, kProgressWidth, kProgressHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(fw::colors::grey800);
    p.drawRoundedRect(track, 10, 10);
    p.setBrush(fw::Theme::lerp(fw::colors::purple, fw::colors::pink, g));
    p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(kProgressWidth * g, kProgressHeight)), 10, 10);

    if (!logoShown) return;
    p.setFont(paint::font(12));
    p.setPen(withOpacity(QColor(255, 255, 255, 138), 0.7 * l));
    p.drawText(QRectF(0, page.height() - 30 - 16, page.width(), 16), Qt::AlignHCenter | Qt::AlignBottom,
               QString("© %1 Zorvanta").arg(QDate::currentDate().year()));
}

}  // namespace app
