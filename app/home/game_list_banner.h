#pragma once

// The game list's featured banner for the crash game: its picture over a purple to pink
// gradient, a dark strip along the bottom, a "TRENDING" chip, the name, the line under it
// and a "PLAY NOW" pill, the banner's only control.

#include <QPixmap>
#include <QWidget>

class QAbstractButton;

namespace app {

class GameListBanner final : public QWidget {
public:
    explicit GameListBanner(QWidget* parent = nullptr);

    [[nodiscard]] QAbstractButton* playButton() const { return play_; }

    static constexpr int bannerHeight = 180;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QAbstractButton* play_;
    QPixmap picture_;  // cropped to the banner, cached per size
};

}  // namespace app
