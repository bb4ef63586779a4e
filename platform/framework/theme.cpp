#include "theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace fw {

QColor Theme::withOpacity(const QColor &color, double opacity)
{
    QColor result = color.toRgb();
    result.setAlpha(static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)));
    return result;
}

QColor Theme::lerp(const QColor &a, const QColor &b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    const QColor x = a.toRgb(), y = b.toRgb();
    return QColor(channel(x.red(), y.red()), channel(x.green(), y.green()), channel(x.blue(), y.blue()),
                  channel(x.alpha(), y.alpha()));
}

void Theme::apply(QApplication &app)
{
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(QApplication::style()->standardPalette());
    if (QFontDatabase::hasFamily(QStringLiteral("Roboto"))) {
        QFont font(QStringLiteral("Roboto"));
        font.setPixelSize(14);
        app.setFont(font);
    }
}

} // namespace fw
