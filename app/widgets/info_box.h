#pragma once

// The framed "… Information" boxes of the money pages: an info icon and a heading,
// then label/value rows.

#include <QColor>
#include <QString>

#include <utility>
#include <vector>

class QFrame;
class QWidget;

namespace app {

QFrame* infoBox(const QString& objectName, const QString& heading, const QColor& iconColour, const QColor& surface,
                const std::vector<QWidget*>& rows);
// One row: the label in grey at the left, the value at the right.
QWidget* infoRow(const QString& label, const QString& value);

}  // namespace app
