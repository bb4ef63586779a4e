#pragma once

// The one busy indicator of the pages: an arc of a given size, stroke and colour that
// turns while it is shown. The pages draw the same widget but move the arc each in their
// own way; the motions they use are named in `progress`.

#include <QColor>
#include <QWidget>

#include "clock.h"

namespace fw {
class AnimationController;
class FrameTicker;
}  // namespace fw

namespace app {

// Where the arc stands, in Qt's sixteenths of a degree (anticlockwise from three o'clock).
struct ProgressArc {
    int start;
    int span;
};

namespace progress {

// Each takes the framework clock's milliseconds, or, for an indicator with a lap, the
// share of the current lap (0 to 1).
using Motion = ProgressArc (*)(double);

// Head runs ahead, then the tail catches up, on a fast-out-slow-in curve (home page).
ProgressArc chase(double ms);
// One turn every 1.2 s, the arc breathing between 90 and 270 degrees (wallet, deposit).
ProgressArc breathe(double ms);
// One turn every 1.3 s, the arc swelling between 20 and 270 degrees (profile, help).
ProgressArc swell(double ms);
// One turn a second, the arc pulsing between 40 and 270 degrees (sign-in, registration).
ProgressArc pulse(double ms);
// A fixed three-quarter arc, one turn a second (colour prediction).
ProgressArc steady(double ms);
// A fixed three-quarter arc from twelve o'clock, one turn a lap (Win Go).
ProgressArc steadyLap(double share);
// Two turns a lap, the arc growing from 30 to 270 degrees and back (admin dashboard).
ProgressArc swingLap(double share);
// A fixed arc of 100 degrees, one turn a lap (crash game, over a faint full ring).
ProgressArc shortLap(double share);

}  // namespace progress

class ProgressIndicator : public QWidget {
public:
    struct Look {
        int diameter;
        double stroke;
        QColor colour;
        progress::Motion motion;
        // The arc's box: half the stroke in from the edge, and this much more.
        double margin = 0.5;
        Qt::PenCapStyle cap = Qt::RoundCap;
        // A full ring under the arc in this colour; none while it is invalid.
        QColor track = QColor();
        bool translucent = true;
        bool clickThrough = false;
        // Zero: the motion follows the clock itself. Else it follows a repeating lap of
        // this length that runs while the indicator is shown and pauses while hidden.
        fw::Clock::Duration lap{0};
    };

    explicit ProgressIndicator(const Look& look, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {look_.diameter, look_.diameter}; }
    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Look look_;
    fw::FrameTicker* ticker_ = nullptr;
    fw::AnimationController* lap_ = nullptr;
};

}  // namespace app
