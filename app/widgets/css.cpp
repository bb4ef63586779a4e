/*
 * Writes a colour as style-sheet text in the chosen form. Any form the switch does not return from
 * falls through to the spaced rgba form, with alpha from 0 to 255.
 */
#include "widgets/css.h"

namespace app {

QString css(const QColor& c, CssForm form) {
    switch (form) {
        case CssForm::rgbaFraction:
            return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
        case CssForm::hexArgb:
            return c.name(QColor::HexArgb);
        case CssForm::rgba:
            break;
    }
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

}  // namespace app
