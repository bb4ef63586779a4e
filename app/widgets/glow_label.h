#pragma once

// A label with a soft coloured glow around its text, as a drop-shadow effect with no
// offset draws it. The effect blurs on every paint, and a page that animates repaints
// its labels at 60 Hz: here the text and its glow are drawn once per look into an image,
// and the label's parent lays that image over (the glow reaches outside the label,
// where only the parent may paint). The label itself paints nothing.

#include <QColor>
#include <QLabel>

class QPainter;

namespace app {

class GlowLabel final : public QLabel {
public:
    GlowLabel(const QString& text, const QColor& glow, double blurRadius, QWidget* parent = nullptr);

    // Draws the label's text and glow with `p`, a painter on the label's parent.
    void paintGlow(QPainter& p);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor glow_;
    double blurRadius_;
    bool rendering_ = false;  // true while the label draws its text for the image
};

}  // namespace app
