/*
 * Draws the rounded, filled border around a line edit, picking its colour and width from the
 * field's focus and an error flag. The constructor installs the frame as an event filter on the
 * field, so the field's focus changes repaint the border. Presses on the frame itself, or on any
 * caption passed to focusOnClick, move keyboard focus to the field.
 */
#include "field_frame.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

namespace app {

FieldFrame::FieldFrame(QLineEdit* field, FieldLook look, QWidget* parent) : QWidget(parent), field_(field), look_(look) {
    field->installEventFilter(this);
}

void FieldFrame::setError(bool error) {
    error_ = error;
    update();
}

void FieldFrame::focusOnClick(QWidget* caption) { caption->installEventFilter(this); }

void FieldFrame::mousePressEvent(QMouseEvent*) { field_->setFocus(Qt::MouseFocusReason); }

bool FieldFrame::eventFilter(QObject* watched, QEvent* event) {
    // Any watched object other than the field is a caption, and its press is consumed so that it
    // only focuses the field.
    if (watched != field_ && event->type() == QEvent::MouseButtonPress) {
        field_->setFocus(Qt::MouseFocusReason);
        return true;
    }
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
}

void FieldFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = field_->hasFocus();
    // The error flag picks the pair of colours and focus picks one of the two, so a focused field
    // in error uses focusedError.
    const QColor edge = error_ ? (focused ? look_.focusedError : look_.error) : (focused ? look_.focused : look_.idle);
    p.setPen(QPen(edge, focused ? look_.focusedWidth : look_.width));
    p.setBrush(look_.fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

}  // namespace app
