#pragma once

// A widget whose own drawing is made once per look and laid down from a picture on
// every later paint. The pages animate at 60 Hz and a moving part repaints what lies
// under it: a label shapes its text again on every paint, a colour emoji is decoded
// again, a styled tab bar runs the style sheet's rules again, although none of it has
// changed. Here the widget draws itself (through its own class's paint, its painter
// sent to a transparent image) whenever its look changes, and otherwise that image is
// copied.
// Only what the widget paints itself is kept: its children paint as before.

#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPushButton>
#include <QPainter>
#include <QString>
#include <QTabBar>
#include <QWidget>

#include <algorithm>

namespace app {

template <class Base>
class PaintedOnce : public Base {
public:
    using Base::Base;

    // Draws the look again on the next paint, for a change that look() cannot see.
    void dropPicture() {
        shown_.clear();
        this->update();
    }

protected:
    // What the picture depends on beyond what every widget has (size, font, palette,
    // style sheet, enabled, focus, pointer and window state): the text of a label, the
    // selected tab of a tab bar.
    virtual QString look() const = 0;
    // The widget's own drawing; its class's paint unless a subclass draws differently.
    virtual void paintLook(QPaintEvent* event) { Base::paintEvent(event); }
    // False while the look is not one picture (selectable text drawn with its selection).
    virtual bool keepsPicture() const { return true; }

    void paintEvent(QPaintEvent* event) override {
        if (!keepsPicture()) {
            paintLook(event);
            return;
        }
        if (this->size().isEmpty()) return;
        const QString key = fullLook();
        if (key != shown_) {
            const qreal ratio = this->devicePixelRatioF();
            picture_ = QImage(this->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            picture_.setDevicePixelRatio(ratio);
            picture_.fill(Qt::transparent);
            // The widget's own painter opens on the picture (see redirected()).
            rendering_ = true;
            paintLook(event);
            rendering_ = false;
            shown_ = key;
            // A label is often far wider than its text: only the painted part is laid down.
            const QRect painted = paintedPart(picture_);
            picture_ = picture_.copy(painted);
            picture_.setDevicePixelRatio(ratio);
            at_ = QPointF(painted.topLeft()) / ratio;
        }
        if (picture_.isNull()) return;
        QPainter p(this);
        p.drawImage(at_, picture_);
    }

    // While the look is drawn, a painter opened on the widget paints on the picture, not
    // on the window nor on a painter the window shares with its widgets.
    QPaintDevice* redirected(QPoint* offset) const override {
        if (!rendering_) return Base::redirected(offset);
        if (offset) *offset = QPoint();
        return &picture_;
    }
    QPainter* sharedPainter() const override { return rendering_ ? nullptr : Base::sharedPainter(); }

    void changeEvent(QEvent* event) override {
        // A parent's new style sheet or palette reaches the widget as one of these, and
        // it need not show in the widget's own values.
        switch (event->type()) {
            case QEvent::StyleChange:
            case QEvent::PaletteChange:
            case QEvent::FontChange:
            case QEvent::LayoutDirectionChange:
            case QEvent::LocaleChange:
                shown_.clear();
                break;
            default:
                break;
        }
        Base::changeEvent(event);
    }

private:
    QString fullLook() const {
        const QWidget& w = *this;
        const int state = (w.isEnabled() ? 1 : 0) | (w.hasFocus() ? 2 : 0) | (w.underMouse() ? 4 : 0) | (w.isActiveWindow() ? 8 : 0);
        return QStringLiteral("%1x%2@%3|%4|%5|%6|%7|")
                   .arg(w.width())
                   .arg(w.height())
                   .arg(w.devicePixelRatioF())
                   .arg(state)
                   .arg(w.font().key())
                   .arg(w.palette().cacheKey())
                   .arg(w.styleSheet()) +
               look();
    }

    // The smallest rectangle holding every pixel of `image` that is not transparent.
    static QRect paintedPart(const QImage& image) {
        int top = image.height(), bottom = -1, left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(row[x]) != 0) {
                    top = std::min(top, y);
                    bottom = y;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        }
        return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }

    mutable QImage picture_;
    QPointF at_;     // where the painted part lies in the widget  // mutable: redirected() hands it out for drawing
    QString shown_;  // the look the picture shows; empty: none yet
    bool rendering_ = false;
};

// A tab bar drawn from its picture while its tabs, the selected one and the one under
// the pointer stay the same (the style sheet's tab bars of the profile, help and
// wallet tabs).
class StillTabBar final : public PaintedOnce<QTabBar> {
public:
    using PaintedOnce<QTabBar>::PaintedOnce;

protected:
    QString look() const override;
};

// A push button drawn from its picture while its text, icon and state stay the same.
class StillPushButton final : public PaintedOnce<QPushButton> {
public:
    using PaintedOnce<QPushButton>::PaintedOnce;

protected:
    QString look() const override;
};

}  // namespace app
