#pragma once

// Labels for text that may come from outside: shown as typed, never as markup.

#include <QLabel>
#include <QString>

class QWidget;

namespace app {

// A label that shows its text as plain text, whatever it holds: a stored name such as
// "<i>x</i>" or "<img src=...>" reads as typed, never as markup.
QLabel* plainLabel(const QString& text = {}, QWidget* parent = nullptr);

// A one-line plain-text label that never asks for more width than it gets: a text wider
// than the label is drawn cut with "…" at its end. text() keeps the whole text.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    // What the label draws at its present width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace app
