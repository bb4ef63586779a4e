#pragma once

// The framed "… Information" boxes of the money pages (an info icon and a heading, then
// label/value rows) and their captioned parts.

#include <QColor>
#include <QString>

#include <utility>
#include <vector>

class QFrame;
class QVBoxLayout;
class QWidget;

namespace app {

QFrame* infoBox(const QString& objectName, const QString& heading, const QColor& iconColour, const QColor& surface,
                const std::vector<QWidget*>& rows);
// One row: the label in grey at the left, the value at the right.
QWidget* infoRow(const QString& label, const QString& value);

// Makes `part` a column headed by `caption` in small bold grey capitals (spaced out by
// `letterSpacing`); what the caller adds to the column follows `spacing` apart.
QVBoxLayout* captionedColumn(QWidget* part, const QString& caption, int spacing, double letterSpacing = 0.0);

}  // namespace app
