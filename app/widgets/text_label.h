#pragma once

// The plain text label that the wallet, deposit and game pages build their texts with.

#include <QColor>
#include <QFont>
#include <QString>

#include "widgets/css.h"
#include "widgets/plain_label.h"

namespace app {

// A label on a transparent background in the app's font, with optional letter spacing.
QLabel* textLabel(const QString& text, int pixelSize, int weight, const QColor& colour, double spacing = 0.0);

}  // namespace app
