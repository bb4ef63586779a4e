#pragma once

// An opacity effect that lays its widget over as one picture.

#include <QEvent>
#include <QGraphicsEffect>
#include <QPixmap>

class QPainter;
class QWidget;

namespace app {

// Fades its widget as one picture: the widget and its children are drawn once and laid
// over at the present opacity. Qt's opacity effect draws them all again on every step,
// and an entrance that fades and slides a page's column in steps at every frame. The
// picture is drawn again after anything reaches the widget or one of its children (a
// key, a click, focus, a cursor's blink) other than its own move and paint, so what
// the player does during the entrance shows at once.
class PictureFade final : public QGraphicsEffect {
public:
    // Becomes `target`'s effect (the widget owns it).
    explicit PictureFade(QWidget* target);

    void setOpacity(double opacity);
    [[nodiscard]] double opacity() const { return opacity_; }

protected:
    void draw(QPainter* p) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);

    QWidget* target_;
    double opacity_ = 1.0;
    QPixmap picture_;  // null: to be drawn
    QPoint offset_;
};

}  // namespace app
