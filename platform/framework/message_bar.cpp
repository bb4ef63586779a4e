/*
 * Builds a bar from its options: an optional icon label and a word-wrapped plain-text label in a
 * horizontal layout with the given padding and gap. The widget paints its own background under
 * them, rounded only when floating. For a given width the bar takes the layout's height, but never
 * less than one line's 48 pixels.
 */
#include "message_bar.h"

#include "icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace fw {

namespace {
// Minimum bar height in pixels, used by both heightForWidth and sizeHint.
constexpr int oneLineHeight = 48;
}

MessageBar::MessageBar(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options)) {
    // The bar paints its own rounded background; a host's style sheet must not add a square one.
    setStyleSheet(QStringLiteral("fw--MessageBar { background: transparent; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(m_options.padding);
    layout->setSpacing(m_options.gap);
    if (!m_options.icon.isEmpty()) {
        QLabel *icon = Icons::label(m_options.icon, m_options.iconSize, m_options.iconColor, this);
        icon->setObjectName(QStringLiteral("messageBarIcon"));
        layout->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto *text = new QLabel(m_options.text, this);
    text->setObjectName(QStringLiteral("messageBarText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    QFont font = text->font();
    font.setPixelSize(m_options.fontPixelSize);
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, m_options.textColor);
    text->setPalette(palette);
    // The label's own style sheet repeats the colour and pixel size, so a style sheet that reaches
    // it from the host does not replace them; HexArgb keeps the colour's alpha.
    text->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; font-size: %2px; }")
                            .arg(m_options.textColor.name(QColor::HexArgb))
                            .arg(m_options.fontPixelSize));
    layout->addWidget(text, 1, Qt::AlignVCenter);
}

// For example, a one-line text whose layout needs 44 pixels still gets 48, while text wrapped to
// three lines gets the layout's larger height.
int MessageBar::heightForWidth(int width) const { return std::max(oneLineHeight, layout()->totalHeightForWidth(width)); }

QSize MessageBar::sizeHint() const {
    const QSize hint = layout()->totalSizeHint();
    return {hint.width(), std::max(oneLineHeight, hint.height())};
}

void MessageBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_options.background);
    // A bar that is not floating spans the host's width on its bottom edge, so its corners stay
    // square.
    const qreal radius = m_options.floating ? m_options.radius : 0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

}  // namespace fw
