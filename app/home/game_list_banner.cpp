/*
 * Paints the game list's featured banner: a purple-to-pink rounded panel with the cropped picture
 * at 70% opacity, a dark strip at the bottom, a "TRENDING" chip at the top right, and the name and
 * tagline. The PlayPill child button sits at the bottom left. resizeEvent places the pill and
 * drops the cached picture. paintEvent rebuilds the picture at the new size and sets the text
 * relative to the pill's position. The order matters because the text rows are measured up from
 * play_->y().
 */
#include "home/game_list_banner.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

#include "assets.h"
#include "colors.h"
#include "icons.h"
#include "theme.h"
#include "widgets/paint_helpers.h"

namespace app {
namespace {

constexpr double radius = 20.0;
constexpr int pad = 20;

class PlayPill final : public QAbstractButton {
public:
    explicit PlayPill(QWidget* parent) : QAbstractButton(parent) {
        setObjectName("featuredPlay");
        setText("PLAY NOW");
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFont(paint::font(12, QFont::Bold));
        const QFontMetrics fm(font());
        // The size is fixed from the text: 20 pixels on each side and 8 above and below. For a
        // text 80 wide and 17 high, the pill is 120×33.
        setFixedSize(fm.horizontalAdvance(text()) + 40, fm.height() + 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = fw::colors::pinkAccent;
        // Pressed is darkest and hovered lighter. Pressed is tested first, so it wins while both
        // hold.
        if (isDown())
            fill = fw::colors::pinkAccent700;
        else if (underMouse())
            fill = fw::colors::pinkAccent400;
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // A corner radius of half the height gives fully round ends.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(fw::colors::white);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

GameListBanner::GameListBanner(QWidget* parent) : QWidget(parent), play_(new PlayPill(this)) {
    setObjectName("featuredBanner");
    setFixedHeight(bannerHeight);
    setAttribute(Qt::WA_TranslucentBackground);
}

void GameListBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture is cropped to the widget's size, so each new size needs a new crop. paintEvent
    // rebuilds it on the next paint.
    picture_ = QPixmap();
    // Keeps the pill 20 pixels from the left and the bottom edges. paintEvent positions the name
    // and tagline from it.
    play_->move(pad, height() - pad - play_->height());
}

void GameListBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    p.setClipPath(shape);

    QLinearGradient background(0, 0, width(), height());
    background.setColorAt(0, fw::colors::purple);
    background.setColorAt(1, fw::colors::pink);
    p.fillRect(rect(), background);

    // Built only once per size, and only when there is a size. A picture that fails to load leaves
    // picture_ null, so the load is tried again on each paint.
    if (picture_.isNull() && !size().isEmpty()) {
        const QPixmap source = fw::Assets::pixmap("assets/aviator.jpeg");
        if (!source.isNull()) {
            const QPixmap scaled = source.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            // Centre crop: for an 800×400 source in a 360×200 banner, the scaled size is 400×200
            // and the crop starts at x = 20.
            picture_ = scaled.copy((scaled.width() - width()) / 2, (scaled.height() - height()) / 2, width(), height());
        }
    }
    if (!picture_.isNull()) {
        p.setOpacity(0.7);
        p.drawPixmap(0, 0, picture_);
        p.setOpacity(1.0);
    }

    // Darkens the bottom 80 pixels from clear to 80% black, so the white text stays readable over
    // the picture.
    const QRect strip(0, height() - 80, width(), 80);
    QLinearGradient dark(strip.topLeft(), strip.bottomLeft());
    dark.setColorAt(0, fw::colors::transparent);
    dark.setColorAt(1, fw::Theme::withOpacity(fw::colors::black, 0.8));
    p.fillRect(strip, dark);

    // "TRENDING" chip, top right.
    const QFont chipFont = paint::font(12, QFont::Bold);
    const QFontMetrics chipMetrics(chipFont);
    const int iconSize = 16;
    // The width is 10 left padding, the 16-pixel icon, a 4-pixel gap, the text, and 12 right
    // padding. The height is the taller of the icon and the text, plus 10.
    const QSize chip(10 + iconSize + 4 + chipMetrics.horizontalAdvance("TRENDING") + 12, std::max(iconSize, chipMetrics.height()) + 10);
    const QRect chipRect(width() - 16 - chip.width(), 16, chip.width(), chip.height());
    p.setPen(Qt::NoPen);
    p.setBrush(fw::Theme::withOpacity(fw::colors::black, 0.6));
    p.drawRoundedRect(QRectF(chipRect), chip.height() / 2.0, chip.height() / 2.0);
    p.setFont(fw::Icons::font(iconSize));
    p.setPen(fw::colors::greenAccent);
    p.drawText(QRect(chipRect.left() + 10, chipRect.top(), iconSize, chipRect.height()), Qt::AlignCenter, fw::Icons::glyph("trending_up"));
    p.setFont(chipFont);
    p.setPen(fw::colors::white);
    // The text box is widened by 2 pixels beyond the measured advance so the label is not clipped
    // at its last letter.
    p.drawText(QRect(chipRect.left() + 10 + iconSize + 4, chipRect.top(), chipMetrics.horizontalAdvance("TRENDING") + 2, chipRect.height()),
               Qt::AlignVCenter | Qt::AlignLeft, "TRENDING");

    // Name and line, above the pill at the bottom left.
    const QFont lineFont = paint::font(14);
    const QFont nameFont = paint::font(28, QFont::Bold, 1.2);
    const int lineHeight = QFontMetrics(lineFont).height();
    const int nameHeight = QFontMetrics(nameFont).height();
    // The tagline sits 8 pixels above the pill and the name 2 pixels above the tagline. Both
    // therefore move with the pill when the banner is resized.
    const int lineTop = play_->y() - 8 - lineHeight;
    const int nameTop = lineTop - 2 - nameHeight;
    p.setFont(nameFont);
    p.setPen(fw::colors::white);
    p.drawText(QRect(pad, nameTop, width() - 2 * pad, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, "AVIATOR");
    p.setFont(lineFont);
    p.setPen(fw::colors::white70);
    p.drawText(QRect(pad, lineTop, width() - 2 * pad, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, "Fly high, cash out in time!");
}

}  // namespace app
