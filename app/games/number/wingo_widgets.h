#pragma once

// The painted parts of the WinGo page: number cells and their grid, chips, the countdown
// ring, the results cards, the panels, the how-to-play step discs, the result dialog's
// frame, the confetti burst, the win animation and the busy ring.

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "pseudo_random.h"

namespace rlottie {
class Animation;
}

namespace fw {
class AnimationController;
class FrameTicker;
}  // namespace fw

namespace app::wingo {

// One of the ten numbers: a circle whose colours carry the round's state.
class NumberCell final : public QAbstractButton {
public:
    enum class Role { None, Selected, Generated, Both };

    explicit NumberCell(int number, QWidget* parent = nullptr);

    int number() const { return number_; }
    Role role() const { return role_; }
    void setRole(Role role);
    double scale() const { return scale_; }
    void setScale(double scale);

    QSize sizeHint() const override { return {90, 90}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawCell(QPainter& p) const;
    int number_;
    Role role_ = Role::None;
    double scale_ = 1.0;
};

// A rounded box filled with one colour.
class Panel final : public QWidget {
public:
    Panel(const QColor& fill, double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    double radius_;
};

// A numbered disc of the how-to-play steps.
class StepDisc final : public QWidget {
public:
    explicit StepDisc(QString number);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString number_;
};

// The ten cells, five to a row, square and 10 apart, as large as the room allows.
class CellGrid final : public QWidget {
public:
    explicit CellGrid(std::vector<NumberCell*> cells);
    QSize minimumSizeHint() const override { return {5 * 48 + 40, 2 * 48 + 10}; }
    QSize sizeHint() const override { return {5 * 100 + 40, 2 * 100 + 10}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<NumberCell*> cells_;
};

// The result dialog's frame: the dialog's colour, and on it the rounded card with its
// gradient and glow.
class ResultFrame final : public QWidget {
public:
    explicit ResultFrame(bool win);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool win_;
};

// A selectable chip; checked is the selected look.
class Chip final : public QAbstractButton {
public:
    enum class Kind { RoundLength, Stake, Custom };

    Chip(Kind kind, const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The page decides what is selected; a click alone changes nothing.
    void nextCheckState() override {}

private:
    Kind kind_;
};

// The countdown ring: `fill` of the circle (1 at the start of a round) over a faint track.
class TimerRing final : public QWidget {
public:
    explicit TimerRing(QWidget* parent = nullptr);

    double fill() const { return fill_; }
    QColor colour() const { return colour_; }
    void set(double fill, const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fill_ = 1.0;
    QColor colour_;
};

// One entry of the visit's results: chosen number, arrow, drawn number, amount.
class ResultCard final : public QWidget {
public:
    ResultCard(int selectedNumber, int generatedNumber, bool win, QString amountText, QWidget* parent = nullptr);

    bool isWin() const { return win_; }
    QString amountText() const { return amountText_; }
    int selectedNumber() const { return selected_; }
    int generatedNumber() const { return generated_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int selected_;
    int generated_;
    bool win_;
    QString amountText_;
};

// A number in a circle with a glow of its own hue (the result dialog's two figures).
class NumberBadge final : public QWidget {
public:
    NumberBadge(int number, const QColor& fill, const QColor& glow, QWidget* parent = nullptr);
    int number() const { return number_; }
    QColor fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int number_;
    QColor fill_;
    QColor glow_;
};

// The win's confetti: bursts of pieces shot down from the top centre while the
// controller runs, then left to fall out of sight. It takes no input.
class ConfettiView final : public QWidget {
public:
    explicit ConfettiView(fw::AnimationController* controller, QWidget* parent = nullptr);
    ~ConfettiView() override;

    int pieceCount() const { return static_cast<int>(pieces_.size()); }
    bool isRunning() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Piece {
        QPointF position;
        QPointF velocity;
        QSizeF size;
        QColor colour;
        double angle = 0.0;
        double spin = 0.0;
    };

    void onFrame();
    void emitBurst();

    fw::AnimationController* controller_;
    fw::FrameTicker* ticker_;
    // The pieces' scatter is looks only: it stays out of the game's random source.
    fw::PseudoRandom scatter_;
    std::vector<Piece> pieces_;
    bool firstBurst_ = false;
};

// A Lottie animation played in a loop, scaled to fit with its aspect kept.
class LottieView final : public QWidget {
public:
    explicit LottieView(const QString& assetName, QWidget* parent = nullptr);
    ~LottieView() override;

    bool isLoaded() const { return animation_ != nullptr; }
    int frame() const { return frame_; }
    int frameCount() const { return static_cast<int>(frames_.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onFrame();
    const QImage& frameImage(int index);

    std::unique_ptr<rlottie::Animation> animation_;
    fw::FrameTicker* ticker_;
    double frameRate_ = 30.0;
    int frame_ = 0;
    qint64 startedMs_ = 0;
    // Frames rendered at the current size, kept for the next loops.
    std::vector<QImage> frames_;
    QSize renderedSize_;
};

}  // namespace app::wingo
