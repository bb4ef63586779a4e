/*
 * Colour arithmetic and the application-wide look. Both colour helpers clamp their inputs and
 * convert to RGB first, so colours in other specs blend channel by channel. apply registers font
 * fallbacks, then sets the style, its palette and the default font.
 */
#include "theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace fw {

QColor Theme::withOpacity(const QColor &color, double opacity) {
    QColor result = color.toRgb();
    // Example: opacity 0.5 gives 127.5, which lround makes 128; 1.7 clamps to 1 and gives 255.
    result.setAlpha(static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)));
    return result;
}

QColor Theme::lerp(const QColor &a, const QColor &b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    // With t clamped, each channel stays between x and y, so no channel needs clamping; x = 10, y
    // = 20, t = 0.25 gives 12.5, rounded to 13.
    auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    const QColor x = a.toRgb(), y = b.toRgb();
    return QColor(channel(x.red(), y.red()), channel(x.green(), y.green()), channel(x.blue(), y.blue()), channel(x.alpha(), y.alpha()));
}

namespace {

// Where the app's own fonts have no glyph: Debian's Noto fonts for the Indic scripts and
// for Chinese, Japanese and Korean, so names in those scripts are drawn, not boxes.
const QStringList kFallbackFamilies = {
    QStringLiteral("Noto Sans"),           QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Noto Sans Bengali"),
    QStringLiteral("Noto Sans Gurmukhi"),  QStringLiteral("Noto Sans Gujarati"),   QStringLiteral("Noto Sans Oriya"),
    QStringLiteral("Noto Sans Tamil"),     QStringLiteral("Noto Sans Telugu"),     QStringLiteral("Noto Sans Kannada"),
    QStringLiteral("Noto Sans Malayalam"), QStringLiteral("Noto Sans Sinhala"),    QStringLiteral("Noto Sans CJK SC"),
    QStringLiteral("Noto Sans CJK JP"),    QStringLiteral("Noto Sans CJK KR"),     QStringLiteral("Noto Sans CJK TC"),
};

}  // namespace

void Theme::apply(QApplication &app) {
    for (const QString &family : {QStringLiteral("Roboto"), QStringLiteral("RubikDirt")})
        QFont::insertSubstitutions(family, kFallbackFamilies);
    // create returns null when Fusion is not available; the current style is kept then.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    // Set after the style, so the palette matches the style actually in use.
    QApplication::setPalette(QApplication::style()->standardPalette());
    if (QFontDatabase::hasFamily(QStringLiteral("Roboto"))) {
        QFont font(QStringLiteral("Roboto"));
        font.setPixelSize(14);
        app.setFont(font);
    }
}

}  // namespace fw
