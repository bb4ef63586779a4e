#pragma once

// The style-sheet form of a colour and the plain text label that the wallet, deposit and
// game pages build their texts with.

#include <QColor>
#include <QFont>
#include <QString>

#include "widgets/plain_label.h"

namespace app {

// "rgba(r, g, b, a)" for style sheets, keeping the colour's opacity.
QString css(const QColor& c);

// A label on a transparent background in the app's font, with optional letter spacing.
QLabel* textLabel(const QString& text, int pixelSize, int weight, const QColor& colour, double spacing = 0.0);

}  // namespace app
