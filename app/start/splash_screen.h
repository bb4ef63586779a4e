#pragma once

// The first page: an animated title for 3 s, then the login page, or the home shell
// when an account is signed in.

#include <QLineF>
#include <QSizeF>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <vector>

#include "page.h"

namespace fw {
class AnimationController;
}

namespace app {

// The background grid of the splash, drawn with a glow value.
class GridPainter {
public:
    explicit GridPainter(double glow) : glow_(glow) {}
    void paint(QPainter& p, QSizeF size) const;
    [[nodiscard]] bool shouldRepaint(const GridPainter& old) const { return old.glow_ != glow_; }

    // The lines it draws, for a page of the given size.
    static std::vector<QLineF> gridLines(QSizeF size);
    static std::vector<QLineF> convergingLines(QSizeF size);

private:
    double glow_;
};

class SplashScreen final : public fw::Page {
public:
    SplashScreen();
    ~SplashScreen() override;

    // Kept within 0 to 1: every opacity derived from an animation goes through it.
    static double safeOpacity(double value);

    // The animation values the picture is drawn with.
    [[nodiscard]] double glow() const;
    [[nodiscard]] double logoScale() const;
    [[nodiscard]] double rotation() const;
    [[nodiscard]] double taglineOpacity() const { return taglineOpacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _checkUserAndNavigate();
    QCoro::Task<> settleLeftOverRounds();
    bool timeUp_ = false;   // the splash has been shown for its 3 s
    bool settled_ = false;  // the rounds left open have been booked
    void _buildGameIcon(QPainter& p, QPointF topLeft, const QString& icon, const QString& label, const QColor& colour) const;
    void onTick();

    fw::AnimationController* _logoController;
    fw::AnimationController* _backgroundController;
    // The tagline fades towards the logo's value over 500 ms.
    double taglineOpacity_ = 0.0;
    double taglineFrom_ = 0.0, taglineTarget_ = 0.0;
    qint64 taglineStartedMs_ = 0;
};

}  // namespace app
