#pragma once

// The home tab's title bar: "VuraZav" over the picture slider, under a shade that darkens
// towards its bottom. The tab sets its height as the page scrolls, from 200 (expanded)
// down to 56 (collapsed); on the way the slider slides up behind it, the title shrinks,
// and near the end the bar's own dark colour takes over.

#include <QWidget>

#include <functional>

class QWheelEvent;

namespace app {

class ImageSlider;

class HomeTitleBar final : public QWidget {
public:
    explicit HomeTitleBar(QWidget* parent = nullptr);

    static constexpr int expandedHeight = 200;
    static constexpr int collapsedHeight = 56;

    // How far it has collapsed: 0 expanded, 1 collapsed.
    [[nodiscard]] double collapse() const;
    [[nodiscard]] ImageSlider* slider() const { return slider_; }

    // The wheel turned over the bar scrolls the page it belongs to.
    std::function<void(QWheelEvent*)> onWheel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Overlay;

    ImageSlider* slider_;
    Overlay* overlay_;
};

}  // namespace app
