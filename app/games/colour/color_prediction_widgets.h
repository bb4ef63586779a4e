#pragma once

// The colour game's own widgets: the confetti layer over the page, the countdown ring, the
// colour tiles, and the dots and the growing-in of the result dialog.

#include <QGraphicsEffect>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cstdint>

#include "colors.h"
#include "games/colour/color_prediction.h"
#include "pseudo_random.h"
#include "theme.h"
#include "widgets/paint_helpers.h"

namespace app {

namespace color {

// A filled circle of one colour.
class Dot final : public QWidget {
public:
    Dot(const QColor& colour, int diameter) : colour_(colour) { setFixedSize(diameter, diameter); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(fw::colors::white38, 1));
        p.setBrush(colour_);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor colour_;
};

// Scales what it is set on about its centre: the result dialog grows in with it.
class ScaleEffect final : public QGraphicsEffect {
public:
    void setScale(double scale) {
        scale_ = scale;
        update();
    }

protected:
    void draw(QPainter* p) override {
        if (scale_ <= 0) return;
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
        const QRectF box(offset, picture.deviceIndependentSize());
        p->save();
        p->translate(box.center());
        p->scale(scale_, scale_);
        p->translate(-box.center());
        p->drawPixmap(offset, picture);
        p->restore();
    }

private:
    double scale_ = 0.0;
};

}  // namespace color

// Covers the whole page above everything and lets every click through. The scatter is
// laid out anew at each rebuild of the page, not at every repaint.
class ColorConfettiLayer final : public QWidget {
public:
    explicit ColorConfettiLayer(QWidget* page) : QWidget(page) {
        setObjectName("colorConfetti");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void reseed() {
        static fw::PseudoRandom seeds;
        seed_ = static_cast<std::uint64_t>(seeds.nextDouble() * 9007199254740992.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fw::PseudoRandom random(seed_);
        ColorPredictionConfettiPainter().paint(p, size(), random);
    }

private:
    std::uint64_t seed_ = 1;
};

// The countdown circle; its text is the number shown.
class CountdownRing final : public QLabel {
public:
    CountdownRing() {
        setObjectName("countdown");
        setFixedSize(90, 90);
        setAlignment(Qt::AlignCenter);
        setFont(paint::font(34, QFont::Bold));
    }
    void setValue(int value) {
        value_ = value;
        setText(QString::number(value));
        update();
    }
    [[nodiscard]] QColor colour() const { return value_ >= 6 ? fw::colors::green : value_ >= 3 ? fw::colors::orange : fw::colors::red; }

protected:
    void paintEvent(QPaintEvent*) override {
        // Eleven looks, one per number: each drawn once (the arc and the shaped digits
        // cost more than copying them).
        QPainter p(this);
        const QString key = QStringLiteral("countdown|%1|%2").arg(value_).arg(font().key());
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) { drawRing(q); }));
    }

private:
    void drawRing(QPainter& p) const {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = colour();
        const QRectF ring = QRectF(rect()).adjusted(4, 4, -4, -4);
        p.setPen(QPen(fw::Theme::withOpacity(c, 0.25), 6));
        p.setBrush(fw::Theme::withOpacity(c, 0.12));
        p.drawEllipse(ring);
        p.setPen(QPen(c, 6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(ring, 90 * 16, static_cast<int>(-360 * 16 * std::clamp(value_, 0, 10) / 10.0));
        p.setPen(c);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

    int value_ = 10;
};

// One colour to pick: filled with its colour and named in capitals; the pick has a white
// border and a glow in its own colour.
class ColorTile final : public QPushButton {
public:
    explicit ColorTile(const ColorOption& option) : option_(option) {
        setObjectName("colorTile" + option.name);
        setText(option.name.toUpper());
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(90);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    [[nodiscard]] QRgb colour() const { return option_.color; }
    void setSelected(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        setProperty("selected", selected);
        if (selected) {
            auto* glow = new QGraphicsDropShadowEffect;
            glow->setColor(fw::Theme::withOpacity(QColor::fromRgba(option_.color), 0.8));
            glow->setBlurRadius(24);
            glow->setOffset(0, 0);
            setGraphicsEffect(glow);
        } else {
            setGraphicsEffect(nullptr);
        }
        update();
    }
    [[nodiscard]] bool isSelected() const { return selected_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return static_cast<int>(w / 1.3); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        // Keeps the tile's 1.3 : 1 shape within the grid.
        setFixedHeight(std::max(60, static_cast<int>(width() / 1.3)));
    }
    void paintEvent(QPaintEvent*) override {
        // Drawn once per look: its shaped name costs more than copying the tile.
        QPainter p(this);
        const QString key = QStringLiteral("colour-tile|%1|%2|%3").arg(option_.color).arg(text()).arg(selected_);
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) { drawTile(q); }));
    }

private:
    void drawTile(QPainter& p) const {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(selected_ ? QPen(fw::colors::white, 3) : Qt::NoPen);
        p.setBrush(QColor::fromRgba(option_.color));
        p.drawRoundedRect(box, 16, 16);
        p.setPen(option_.color == 0xFFFFEB3B ? fw::colors::black87 : fw::colors::white);
        p.setFont(paint::font(20, QFont::Bold, 2));
        p.drawText(box, Qt::AlignCenter, text());
    }

    ColorOption option_;
    bool selected_ = false;
};

}  // namespace app
