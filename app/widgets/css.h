#pragma once

// The style-sheet form of a colour.

#include <QColor>
#include <QString>

namespace app {

// How a colour is written into a style sheet. The pages were styled with different
// forms and a few rely on their exact text, so the form is the caller's choice.
enum class CssForm {
    rgba,          // "rgba(r, g, b, a)", the opacity from 0 to 255
    rgbaFraction,  // "rgba(r,g,b,f)", the opacity from 0 to 1
    hexArgb,       // "#aarrggbb"
};

// A colour for style sheets, keeping its opacity.
QString css(const QColor& c, CssForm form = CssForm::rgba);

}  // namespace app
