#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QSet>
#include <QString>

class QLabel;
class QWidget;

namespace fw {

// Material Icons by name ("casino", "flight_takeoff", "check_circle", ...): the icon font
// and its codepoints list ("name hex" per line) are loaded once; an icon is then one glyph
// of that font. An unknown name, or any name before load(), gives an empty glyph and one
// warning per name.
class Icons final {
public:
    // Loads the font and the codepoints; false (with a warning) when either cannot be read.
    static bool load(const QString &fontPath, const QString &codepointsPath);
    static bool isLoaded();
    static QString family();

    static QString glyph(const QString &name);
    // The icon font at a pixel size: an icon of size s is its glyph at s pixels.
    static QFont font(int pixelSize);
    // The icon drawn centred in a size x size square in `color`; null for an unknown name.
    static QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString &name, int size, const QColor &color);
    // Turns a label into the icon: its glyph, the icon font, the colour, a size x size box.
    static void apply(QLabel *label, const QString &name, int size, const QColor &color);
    static QLabel *label(const QString &name, int size, const QColor &color, QWidget *parent = nullptr);

private:
    static QHash<QString, char32_t> &codepoints();
    static QSet<QString> &warned();
};

}  // namespace fw
