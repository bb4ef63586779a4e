#pragma once

#include "colors.h"

#include <QColor>

class QApplication;

namespace fw {

// Colour helpers over fw::colors, and the application-wide look.
class Theme final {
public:
    // The colour with its alpha replaced: opacity 0 to 1 (clamped), alpha = round(255 a).
    static QColor withOpacity(const QColor &color, double opacity);
    // Channel by channel from `a` (t = 0) to `b` (t = 1); t is clamped to [0, 1].
    static QColor lerp(const QColor &a, const QColor &b, double t);
    // The light look every page starts from: the Fusion style with its standard palette and
    // Roboto as the default font when it is available.
    static void apply(QApplication &app);
};

}  // namespace fw
