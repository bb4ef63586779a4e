#pragma once

// A game's card: its picture (cropped to fill, rounded top corners) with a badge chip at
// the top right, and under it the title, the description and a "PLAY NOW" pill. A tap
// anywhere on the card is one click of the button. The home tab's row and the game
// list's grid both use it; they differ in the pill.

#include <QAbstractButton>
#include <QString>

class QPainter;

namespace app {

class HomeGameCard final : public QAbstractButton {
public:
    struct Content {
        QString title;
        QString image;  // asset name
        QString description;
        QString badge;
    };
    enum class Pill {
        Accent,    // pink accent, at the left
        Gradient,  // pink to purple, centred
    };

    HomeGameCard(Content content, Pill pill, QWidget* parent = nullptr);

    [[nodiscard]] const Content& content() const { return content_; }

    QSize sizeHint() const override { return {160, 220}; }

    static constexpr int pictureHeight = 100;
    static constexpr double radius = 15.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawCard(QPainter& p) const;

    Content content_;
    Pill pill_;
};

}  // namespace app
