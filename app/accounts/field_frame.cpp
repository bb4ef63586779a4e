/*
 * Draws a rounded, filled outline around a line edit and sends clicks on itself or on other
 * registered widgets to that edit as focus. The constructor filters the edit's own events so that
 * gaining or losing focus repaints the outline, and focusOnClick adds more widgets to the same
 * filter. paintEvent picks the border colour and width from error_ and the edit's current focus.
 * It then draws through a cached layer whose key holds those values and the fill.
 */
#include "accounts/field_frame.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

#include "widgets/paint_helpers.h"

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
    // Any watched object other than the field must have come from focusOnClick. Its press is
    // consumed here, so the caption itself never sees it.
    if (watched != field_ && event->type() == QEvent::MouseButtonPress) {
        field_->setFocus(Qt::MouseFocusReason);
        return true;
    }
    // The border depends on hasFocus(), so each focus change must schedule a repaint.
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
}

void FieldFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool focused = field_->hasFocus();
    const QColor edge = error_ ? (focused ? look_.focusedError : look_.error) : (focused ? look_.focused : look_.idle);
    const double width = focused ? look_.focusedWidth : look_.width;
    // Redrawn whenever the page behind it moves: the rounded outline is drawn once per look.
    const QString key = QStringLiteral("field|%1|%2|%3").arg(edge.rgba()).arg(width).arg(look_.fill.rgba());
    p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) {
                    q.setRenderHint(QPainter::Antialiasing);
                    q.setPen(QPen(edge, width));
                    q.setBrush(look_.fill);
                    q.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
                }));
}

}  // namespace app
