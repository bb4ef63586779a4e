#pragma once

// The picture slider behind the home tab's title bar: one picture per page, cropped to
// fill, turned to the next page every 5 s (after the last comes the first) and dragged
// from page to page with the mouse. Dots over it mark the current page.

#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <deque>
#include <utility>
#include <vector>

namespace fw {
class AnimationController;
class Timer;
}  // namespace fw

namespace app {

class ImageSlider final : public QWidget {
public:
    explicit ImageSlider(QWidget* parent = nullptr);
    ~ImageSlider() override;

    static constexpr std::chrono::milliseconds turnInterval{5000};
    static constexpr std::chrono::milliseconds turnDuration{350};

    // The page shown, or about to be shown while a turn runs.
    [[nodiscard]] int currentPage() const { return _currentPage; }
    // Where the pages stand, in pages: 1.5 is halfway between the second and the third.
    [[nodiscard]] double pagePosition() const;
    [[nodiscard]] int pageCount() const { return static_cast<int>(_images.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class PageController;
    class Dots;

    void turn();
    void onPageChanged(int page);
    void endDrag(bool settle);
    const QPixmap& pageImage(int index);

    QStringList _images;
    int _currentPage = 0;
    PageController* _pageController;
    fw::Timer* _timer;

    Dots* dots_;
    std::vector<QPixmap> scaled_;  // each picture cropped to the slider's size

    // An ongoing drag: where it started and the last pointer positions, for its speed.
    bool dragging_ = false;
    double dragStartX_ = 0.0;
    double dragStartPosition_ = 0.0;
    std::deque<std::pair<long long, double>> dragSamples_;  // clock ms, x
};

}  // namespace app
