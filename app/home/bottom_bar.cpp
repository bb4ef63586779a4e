/*
 * Builds the bottom navigation bar from a list of items, laying them out as equal checkable
 * buttons in one row. A tap calls onTap with the item's index. The bar does not mark the item
 * itself; the shell calls setSelected, which checks that button. Auto-exclusivity then unchecks
 * the one before. Each item paints from a cached image keyed by its text, icon, checked state and
 * hover state.
 */
#include "home/bottom_bar.h"

#include <QHBoxLayout>
#include <QPainter>

#include "colors.h"
#include "home/home_palette.h"
#include "icons.h"
#include "theme.h"
#include "widgets/paint_helpers.h"

namespace app {
namespace {

class BarItem final : public QAbstractButton {
public:
    // Keeps the icon name for drawing. The label rides in the button's text.
    BarItem(const HomeBottomBar::Item& item, QWidget* parent) : QAbstractButton(parent), icon_(item.icon) {
        setObjectName(item.objectName);
        setText(item.label);
        setCheckable(true);
        setAutoExclusive(true);  // a tap on the marked item keeps it marked
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override { return {72, HomeBottomBar::barHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The bar lies under every page of the shell and is repainted with what moves
        // over it: each item's look is laid out and drawn once.
        const QString key = QStringLiteral("bar-item|%1|%2|%3|%4").arg(text(), icon_).arg(isChecked()).arg(underMouse());
        p.drawImage(QPointF(0, 0), paint::cachedLayer(p, key, size(), [&](QPainter& q) { draw(q); }));
    }

private:
    void draw(QPainter& p) const {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (underMouse()) p.fillRect(rect(), fw::colors::white10);
        const QColor colour = isChecked() ? fw::colors::pinkAccent : fw::colors::grey;
        const int iconSize = 24;
        // The icon sits 10 pixels from the top, centred horizontally, and the label starts 4
        // pixels below it.
        const QRect iconBox((width() - iconSize) / 2, 10, iconSize, iconSize);
        p.setPen(colour);
        p.setFont(fw::Icons::font(iconSize));
        p.drawText(iconBox, Qt::AlignCenter, fw::Icons::glyph(icon_));
        p.setFont(isChecked() ? paint::font(14, QFont::Bold) : paint::font(12));
        p.drawText(QRect(2, iconBox.bottom() + 4, width() - 4, 20), Qt::AlignHCenter | Qt::AlignTop, text());
    }

    QString icon_;
};

}  // namespace

HomeBottomBar::HomeBottomBar(const QList<Item>& items, QWidget* parent) : QWidget(parent) {
    setObjectName("bottomBar");
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new BarItem(items[i], this);
        // The index is captured by value, so each button reports its own position in `items`.
        connect(item, &QAbstractButton::clicked, this, [this, i] {
            if (onTap) onTap(i);
        });
        buttons_.append(item);
        row->addWidget(item);
    }
}

void HomeBottomBar::setSelected(int index) {
    // The index is stored even when no button has it. value() gives null for an index out of
    // range, so nothing is checked then.
    selected_ = index;
    // Auto-exclusive: checking one unchecks the one before.
    if (QAbstractButton* item = buttons_.value(index)) item->setChecked(true);
    update();
}

void HomeBottomBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), home::surface);
    // A one-pixel translucent white line across the top. The layout's top margin of 1 keeps the
    // items from painting over it.
    p.fillRect(QRect(0, 0, width(), 1), fw::Theme::withOpacity(fw::colors::white, 0.08));
}

}  // namespace app
