#pragma once

// The crash game's flight area: the drifting clouds, the skyline, the plane group with
// its bob and tilt, the big multiplier in its band colour, the win-rate badge, the bet
// badge and the ACTIVE BETS panel. It paints from the state the page hands it and from
// the two animations, whose every frame repaints it.

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

#include "widgets/progress_indicator.h"

class QLabel;
class QPainter;

namespace fw {
class AnimationController;
}

namespace app::aviator {

class ActiveBetsPanel;

struct Cloud {
    double size;
    double top;
    double phase;
    QColor colour;
};
// The four clouds: sizes 60 to 120, tops 50 to 290, a quarter of the width apart.
const std::array<Cloud, 4>& clouds();

// Where things are, for a page of size `page` (the flight area spans its width).
// Cloud i's box at drift value c (0 to 1): 1.6 S wide, S high.
QRectF cloudBox(int i, double c, double pageWidth);
// The plane group's top left corner: it climbs with the multiplier up to a fifth of the
// page's height and bobs on top of that.
QPointF planeGroupTopLeft(double multiplier, double planeBob, QSizeF page);
// The sway in radians for the controller's value s: between level and 0.1.
double planeTilt(double s);

class FlightArea final : public QWidget {
public:
    struct State {
        double multiplier = 1.0;
        double planeBob = 0.0;
        bool showBetBadge = false;  // while the demo is off and the round is not over
        double currentBet = 0.0;
        std::optional<double> winRate;
        QSizeF page{1280, 720};
    };

    FlightArea(fw::AnimationController* plane, fw::AnimationController* clouds, QWidget* parent = nullptr);

    void setState(const State& state);
    [[nodiscard]] const State& state() const { return state_; }
    [[nodiscard]] ActiveBetsPanel* activeBets() const { return activeBets_; }

    static QString multiplierText(double multiplier);
    static QString betBadgeText(double bet, double multiplier);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _buildClouds(QPainter& p) const;
    static QPixmap _buildRealisticCloud(const QColor& colour, double size, qreal dpr);
    void paintPlaneGroup(QPainter& p) const;
    void placeOverlays();
    void prepareCaches();
    // The plane group's size (the badge follows its text) and where it is now, turned.
    QSizeF planeGroupSize() const;
    QRect planeBounds() const;
    QRect cloudBounds(int i) const;
    // Repaint only where a moving part was and now is: most of the sky stays still.
    void refreshPlane();
    void refreshClouds();

    fw::AnimationController* plane_;
    fw::AnimationController* clouds_;
    State state_;
    QLabel* multiplierLabel_;
    QLabel* winRateBadge_;
    QLabel* betBadge_;
    ActiveBetsPanel* activeBets_;
    QColor multiplierColour_;
    QRect shownPlane_;
    mutable QString badgeText_;  // the plane badge's text and size, measured once per text
    mutable QSizeF badgeSize_;
    std::array<QRect, 4> shownClouds_{};

    // Drawn once per size: the sky, the skyline strip, the clouds and the tinted plane.
    QPixmap sky_;
    QPixmap skyline_;
    std::array<QPixmap, 4> cloudPixmaps_;
    QPixmap planePixmap_;
    qreal cacheDpr_ = 0.0;
};

// The game's busy ring: a short arc over a faint full ring, one turn in 1.1 s, on the
// framework clock; it turns only while shown.
ProgressIndicator* busySpinner(int diameter, QColor colour, QWidget* parent = nullptr);

}  // namespace app::aviator
