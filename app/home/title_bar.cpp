#include "home/title_bar.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "colors.h"
#include "curve.h"
#include "home/home_palette.h"
#include "home/image_slider.h"
#include "theme.h"
#include "tween.h"
#include "widgets/paint_helpers.h"

namespace app {

// Everything drawn over the slider; the pointer goes through it to the slider.
class HomeTitleBar::Overlay final : public QWidget {
public:
    explicit Overlay(HomeTitleBar* bar) : QWidget(bar), bar_(bar) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName("homeTitle");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double t = bar_->collapse();

        // The shade lies on the slider and moves with it.
        const QRect slider = bar_->slider()->geometry();
        QLinearGradient shade(slider.topLeft(), slider.bottomLeft());
        shade.setColorAt(0, fw::colors::transparent);
        shade.setColorAt(1, fw::Theme::withOpacity(fw::colors::black, 0.7));
        p.fillRect(slider, shade);

        // Over the last stretch before it is collapsed the slider gives way to the bar's colour.
        const double fadeStart = 1.0 - static_cast<double>(collapsedHeight) / (expandedHeight - collapsedHeight);
        const double cover = fw::Curve::interval(std::max(0.0, fadeStart), 1.0).transform(t);
        if (cover > 0) p.fillRect(rect(), fw::Theme::withOpacity(home::surface, cover));

        // The title: one and a half times its size when expanded, 16 from the left and the bottom.
        const int size = static_cast<int>(std::lround(fw::lerp(30.0, 20.0, t)));
        const QFont font = paint::font(size, QFont::Bold);
        p.setFont(font);
        p.setPen(fw::colors::white);
        const int textHeight = QFontMetrics(font).height();
        p.drawText(QRect(16, height() - 16 - textHeight, width() - 32, textHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("VuraZav"));
    }

private:
    HomeTitleBar* bar_;
};

HomeTitleBar::HomeTitleBar(QWidget* parent) : QWidget(parent), slider_(new ImageSlider(this)), overlay_(new Overlay(this)) {
    setObjectName("homeTitleBar");
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(width(), expandedHeight);
}

double HomeTitleBar::collapse() const {
    return std::clamp(static_cast<double>(expandedHeight - height()) / (expandedHeight - collapsedHeight), 0.0, 1.0);
}

void HomeTitleBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The slider keeps its full height and slides up at half the scroll's pace.
    const int hidden = expandedHeight - height();
    slider_->setGeometry(0, -hidden / 2, width(), expandedHeight);
    overlay_->setGeometry(rect());
    overlay_->raise();
}

void HomeTitleBar::wheelEvent(QWheelEvent* event) {
    if (onWheel)
        onWheel(event);
    else
        QWidget::wheelEvent(event);
}

}  // namespace app
