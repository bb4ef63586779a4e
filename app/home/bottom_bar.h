#pragma once

// The shell's bottom navigation bar: one item per tab, each an icon over its label, all
// labels always shown. The selected item is pink accent with a bold label, the others
// grey. A tap reports the item's index; the shell decides what is selected.

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

class HomeBottomBar final : public QWidget {
public:
    struct Item {
        QString label;
        QString icon;        // a Material icon name
        QString objectName;  // of the item's button
    };

    explicit HomeBottomBar(const QList<Item>& items, QWidget* parent = nullptr);

    void setSelected(int index);
    [[nodiscard]] int selected() const { return selected_; }
    [[nodiscard]] QAbstractButton* button(int index) const { return buttons_.value(index); }

    std::function<void(int)> onTap;

    static constexpr int barHeight = 64;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QAbstractButton*> buttons_;
    int selected_ = -1;
};

}  // namespace app
