#pragma once

// Labels for text that may come from outside: shown as typed, never as markup.

#include <QLabel>
#include <QString>

#include "widgets/painted_once.h"

class QWidget;

namespace app {

// What a label's picture shows beyond every widget's state: its text and where it
// goes. For PaintedOnce<QLabel> classes.
QString labelLook(const QLabel& label);
// False for a label whose text can be selected: it draws its selection and cursor.
bool labelKeepsPicture(const QLabel& label);

// A QLabel drawn from its picture while its look stays the same.
class PlainLabel : public PaintedOnce<QLabel> {
public:
    using PaintedOnce<QLabel>::PaintedOnce;

protected:
    QString look() const override { return labelLook(*this); }
    bool keepsPicture() const override { return labelKeepsPicture(*this); }
};

// A label that shows its text as plain text, whatever it holds: a stored name such as
// "<i>x</i>" or "<img src=...>" reads as typed, never as markup.
QLabel* plainLabel(const QString& text = {}, QWidget* parent = nullptr);

// The label's text on one line as its width allows: whole, or cut with "…" at its end.
QString elidedLine(const QLabel& label);

// A one-line plain-text label that never asks for more width than it gets: a text wider
// than the label is drawn cut with "…" at its end. text() keeps the whole text.
class ElidedLabel final : public PlainLabel {
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    // What the label draws at its present width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintLook(QPaintEvent* event) override;
};

}  // namespace app
