/*
 * Paints a game card as a button. paintEvent caches the drawn card under a key built from its
 * content, its pill style and its press or hover state. drawCard lays out, from top to bottom, the
 * cropped picture band, the badge chip, the title, up to two description lines and the "PLAY NOW"
 * pill. The pill is measured first, so the description knows how much room it has. The Gradient
 * pill may then move up to sit under the text. wrapped breaks the description into lines, and the
 * last line holds all remaining words, elided to fit.
 */
#include "home/game_card.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "assets.h"
#include "colors.h"
#include "home/home_palette.h"
#include "theme.h"
#include "widgets/paint_helpers.h"

namespace app {
namespace {

constexpr int pad = 12;

// Word-wrapped lines of at most `width`, no more than `maxLines`, the last one elided.
QStringList wrapped(const QString& text, const QFontMetrics& fm, int width, int maxLines) {
    QStringList lines;
    // With no room for a line, nothing is returned, not even an elided word.
    if (maxLines <= 0) return lines;
    QString line;
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words[i] : line + u' ' + words[i];
        // The first word of a line is always taken, even when it is wider than `width`. Such a
        // line is cut only by the final elision.
        if (line.isEmpty() || fm.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        // On the last allowed line, every remaining word is appended and the loop ends. With
        // maxLines 2, "a b c d" breaking after "a b" gives "a b" and then "c d" elided to width.
        if (lines.size() == maxLines - 1) {
            line += u' ' + words.mid(i).join(u' ');
            break;
        }
        lines << line;
        line = words[i];
    }
    if (!line.isEmpty()) lines << fm.elidedText(line, Qt::ElideRight, width);
    return lines;
}

}  // namespace

HomeGameCard::HomeGameCard(Content content, Pill pill, QWidget* parent)
    : QAbstractButton(parent), content_(std::move(content)), pill_(pill) {
    setText(content_.title);
    setToolTip(content_.description);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void HomeGameCard::paintEvent(QPaintEvent*) {
    // The card is drawn once per look: its text shaping, the badge's colour emoji (a PNG
    // the font decodes on every draw) and the scaled picture are costly at 60 Hz.
    QPainter p(this);
    // 2 while pressed, 1 while hovered, 0 otherwise. Pressed wins over hovered, the same order as
    // drawCard's feedback.
    const int state = isDown() ? 2 : underMouse() ? 1 : 0;
    const QString key = QStringLiteral("game-card|%1|%2|%3|%4|%5|%6")
                            .arg(content_.title, content_.image, content_.description, content_.badge)
                            .arg(static_cast<int>(pill_))
                            .arg(state);
    p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) { drawCard(q); }));
}

void HomeGameCard::drawCard(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = rect();

    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    p.fillPath(shape, home::surface);

    // The picture, cropped to fill its band; the card's rounded outline clips its top corners.
    const QSize band(width(), std::min(pictureHeight, height()));
    QPixmap picture;
    if (!band.isEmpty()) {
        const QPixmap source = fw::Assets::pixmap(content_.image);
        if (!source.isNull()) {
            const QPixmap scaled = source.scaled(band, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            // Scales the picture to cover the band, then cuts the centre out. For a 400×200 source
            // in a 160×100 band, the scaled size is 200×100 and the cut starts at x = 20.
            picture = scaled.copy((scaled.width() - band.width()) / 2, (scaled.height() - band.height()) / 2, band.width(), band.height());
        }
    }
    p.save();
    p.setClipPath(shape);
    if (!picture.isNull())
        p.drawPixmap(0, 0, picture);
    else
        p.fillRect(QRect(QPoint(0, 0), band), home::raisedSurface);
    p.restore();

    // Badge chip at the picture's top-right corner.
    const QFont badgeFont = paint::font(10, QFont::Bold);
    const QFontMetrics badgeMetrics(badgeFont);
    // 8 pixels of padding on each side of the text, and 3 above and 3 below.
    const QSize chip(badgeMetrics.horizontalAdvance(content_.badge) + 16, badgeMetrics.height() + 6);
    const QRectF chipRect(width() - 8 - chip.width(), 8, chip.width(), chip.height());
    p.setPen(Qt::NoPen);
    p.setBrush(fw::colors::black54);
    p.drawRoundedRect(chipRect, 10, 10);
    p.setFont(badgeFont);
    p.setPen(fw::colors::white);
    p.drawText(chipRect, Qt::AlignCenter, content_.badge);

    // "PLAY NOW" at the bottom.
    const QFont pillFont = paint::font(10, QFont::Bold);
    const QFontMetrics pillMetrics(pillFont);
    const QString play = QStringLiteral("PLAY NOW");
    const QSize pillSize(pillMetrics.horizontalAdvance(play) + 24, pillMetrics.height() + 8);
    // The Accent pill sits at the left padding and the Gradient pill is centred. Both start 12
    // pixels above the bottom.
    const double pillX = pill_ == Pill::Gradient ? (width() - pillSize.width()) / 2.0 : pad;
    QRectF pillRect(pillX, height() - pad - pillSize.height(), pillSize.width(), pillSize.height());

    // Title and description between the picture and the pill.
    const int textWidth = width() - 2 * pad;
    const QFont titleFont = paint::font(16, QFont::Bold);
    const QFontMetrics titleMetrics(titleFont);
    double y = pictureHeight + 10;
    p.setFont(titleFont);
    p.setPen(fw::colors::white);
    p.drawText(QRectF(pad, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(content_.title, Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 4;
    const QFont descriptionFont = paint::font(12);
    const QFontMetrics descriptionMetrics(descriptionFont);
    // The space left between the title and 6 pixels above the pill. It may be negative, and the
    // clamp then turns it into no lines.
    const int room = static_cast<int>(pillRect.top() - 6 - y);
    // At most two description lines, each taking one line spacing. max(1, ...) guards against a
    // zero line spacing.
    const int lines = std::clamp(room / std::max(1, descriptionMetrics.lineSpacing()), 0, 2);
    p.setFont(descriptionFont);
    p.setPen(fw::colors::grey);
    for (const QString& line : wrapped(content_.description, descriptionMetrics, textWidth, lines)) {
        p.drawText(QRectF(pad, y, textWidth, descriptionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += descriptionMetrics.lineSpacing();
    }
    // In a tall grid cell the pill follows the text rather than sinking out of sight below it.
    if (pill_ == Pill::Gradient) pillRect.moveTop(std::min(pillRect.top(), y + 12));

    if (pill_ == Pill::Gradient) {
        QLinearGradient g(pillRect.topLeft(), pillRect.topRight());
        g.setColorAt(0, fw::colors::pinkAccent);
        g.setColorAt(1, fw::colors::purple);
        p.setBrush(g);
    } else {
        p.setBrush(fw::colors::pinkAccent);
    }
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(pillRect, pillRect.height() / 2, pillRect.height() / 2);
    p.setFont(pillFont);
    p.setPen(fw::colors::white);
    p.drawText(pillRect, Qt::AlignCenter, play);

    // Hover and press feedback over the whole card.
    if (isDown())
        p.fillPath(shape, fw::Theme::withOpacity(fw::colors::black, 0.2));
    else if (underMouse())
        p.fillPath(shape, fw::Theme::withOpacity(fw::colors::white, 0.05));
}

}  // namespace app
