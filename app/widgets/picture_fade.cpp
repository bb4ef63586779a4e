/*
 * A graphics effect that keeps its widget's rendering as a pixmap and lays it down at a fading
 * opacity. An event filter sits on the widget and on every widget below it. That filter drops the
 * pixmap on any event other than paints, update requests and the target's own moves. The next
 * paint at partial opacity then captures the widget again.
 */
#include "widgets/picture_fade.h"

#include <QPainter>
#include <QWidget>

namespace app {

PictureFade::PictureFade(QWidget* target) : target_(target) {
    target->setGraphicsEffect(this);
    watch(target);
}

void PictureFade::watch(QObject* object) {
    object->installEventFilter(this);
    // Recurses through child widgets; widgets added later are picked up in the ChildAdded case of
    // the filter.
    for (QObject* child : object->children())
        if (child->isWidgetType()) watch(child);
}

void PictureFade::setOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

bool PictureFade::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
            break;
        case QEvent::Move:
            // The picture is in the widget's own coordinates: it moves with it.
            if (watched != target_) picture_ = QPixmap();
            break;
        case QEvent::ChildAdded:
            if (auto* added = static_cast<QChildEvent*>(event)->child(); added->isWidgetType()) watch(added);
            picture_ = QPixmap();
            break;
        default:
            picture_ = QPixmap();
            break;
    }
    return QGraphicsEffect::eventFilter(watched, event);
}

void PictureFade::draw(QPainter* p) {
    // At zero opacity nothing is drawn. At full opacity the source is drawn directly, and the
    // picture is neither used nor built.
    if (opacity_ <= 0.0) return;
    if (opacity_ >= 1.0) {
        drawSource(p);
        return;
    }
    if (picture_.isNull()) picture_ = sourcePixmap(Qt::LogicalCoordinates, &offset_, QGraphicsEffect::NoPad);
    p->save();
    p->setOpacity(p->opacity() * opacity_);
    p->drawPixmap(offset_, picture_);
    p->restore();
}

}  // namespace app
