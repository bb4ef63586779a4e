#pragma once

#include "clock.h"
#include "colors.h"

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <chrono>

class QLabel;

namespace fw {

// One message bar: an optional leading icon, a gap and the text, on a coloured bar. Shown
// through MessageBarHost, which places it at the bottom of its host and keeps it up for
// its duration.
class MessageBar final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString text;
        QString icon;  // a Material icon name; empty for none
        QColor iconColor = colors::white;
        int iconSize = 24;
        int gap = 12;  // between the icon and the text
        QColor background = QColor(0x32, 0x32, 0x32);
        QColor textColor = colors::white;
        int fontPixelSize = 14;
        QMargins padding{16, 14, 16, 14};
        // Floating: a rounded bar inset from the host's edges by `margins` (the bottom
        // margin lifts it from the bottom edge; the top one is not used). Otherwise: the
        // full width, square, on the bottom edge.
        bool floating = false;
        qreal radius = 4;
        QMargins margins{15, 5, 15, 10};
        Clock::Duration duration = std::chrono::seconds(4);
    };

    explicit MessageBar(Options options, QWidget *parent = nullptr);

    const Options &options() const { return m_options; }
    QString text() const { return m_options.text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Options m_options;
};

}  // namespace fw
