/*
 * Provides the look and keep-picture rules that PlainLabel hands to PaintedOnce. Also provides a
 * factory for plain-text labels and an eliding label that draws only as much text as fits on one
 * line.
 */
#include "widgets/plain_label.h"

#include <QFontMetrics>
#include <QMovie>
#include <QPainter>
#include <QStyle>

#include "widgets/isolated_text.h"

namespace app {

QString labelLook(const QLabel& label) {
    const QMargins m = label.contentsMargins();
    // The pixmap's cache key follows its content, so a new pixmap draws the picture again. The
    // text goes last, after the fixed fields.
    return QStringLiteral("%1|%2|%3|%4|%5|%6,%7,%8,%9|%10|")
               .arg(static_cast<int>(label.alignment()))
               .arg(label.wordWrap())
               .arg(label.margin())
               .arg(label.indent())
               .arg(static_cast<int>(label.textFormat()))
               .arg(m.left())
               .arg(m.top())
               .arg(m.right())
               .arg(m.bottom())
               .arg(label.pixmap().cacheKey()) +
           label.text();
}

bool labelKeepsPicture(const QLabel& label) {
    constexpr Qt::TextInteractionFlags live = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    // A selectable or editable label, or one playing a movie, changes on screen without a change
    // in its look. Such a label is therefore painted live every time.
    return !(label.textInteractionFlags() & live) && label.movie() == nullptr;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new PlainLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : PlainLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setText(text);
}

QString elidedLine(const QLabel& label) {
    // Elides to the width of the contents rect, which is the same rect that paintLook draws into.
    const QString shown = label.fontMetrics().elidedText(label.text(), Qt::ElideRight, label.contentsRect().width());
    // A cut may fall inside a player's isolated name: what it opened is closed after "…".
    return shown == label.text() ? shown : closedBidi(shown);
}

QString ElidedLabel::shownText() const { return elidedLine(*this); }

// A minimum width of zero lets layouts shrink the label below its text; the elided paint still
// shows the text's start.
QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::paintLook(QPaintEvent*) {
    QPainter p(this);
    // Replaces QLabel's own paint: draws shownText in the contents rect with the label's
    // alignment, palette and foreground role.
    style()->drawItemText(&p, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

}  // namespace app
