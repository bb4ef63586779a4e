#pragma once

// An indeterminate circular progress indicator: an arc that grows, shrinks and turns,
// animated on the framework clock while it is visible.

#include <QColor>
#include <QWidget>

namespace fw {
class FrameTicker;
}

namespace app {

class HomeProgressIndicator final : public QWidget {
public:
    explicit HomeProgressIndicator(const QColor& color, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {diameter, diameter}; }

    static constexpr int diameter = 36;
    static constexpr double strokeWidth = 4.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_;
    fw::FrameTicker* ticker_;
};

}  // namespace app
