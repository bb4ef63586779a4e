/*
 * Loads an icon font and its list of names and codepoints into function-local statics shared by
 * every call. Icon names then become one-character strings, drawn in that font as text, pixmaps,
 * icons or labels. Until load() succeeds, or for a name not in the list, glyph() returns an empty
 * string and warns once per name. Each successful load clears the warned names, so names missing
 * from the new list warn again.
 */
#include "icons.h"
#include "log_lines.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>

namespace fw {

namespace {
// The parts of a line between spaces.
QList<QByteArrayView> words(QByteArrayView line) {
    QList<QByteArrayView> parts;
    // A slice is added only when end > at, so runs of spaces give no empty parts: "home  e88a"
    // gives two parts.
    for (qsizetype at = 0; at < line.size();) {
        qsizetype end = line.indexOf(' ', at);
        if (end < 0) end = line.size();
        if (end > at) parts.append(line.sliced(at, end - at));
        at = end + 1;
    }
    return parts;
}

// The family is empty until load() succeeds, which is what isLoaded() tests.
QString &loadedFamily() {
    static QString family;
    return family;
}
}  // namespace

QHash<QString, char32_t> &Icons::codepoints() {
    static QHash<QString, char32_t> map;
    return map;
}

QSet<QString> &Icons::warned() {
    static QSet<QString> names;
    return names;
}

bool Icons::load(const QString &fontPath, const QString &codepointsPath) {
    QFile list(codepointsPath);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(fw::lcFramework).noquote() << "fw::Icons: cannot read the codepoints file" << codepointsPath;
        return false;
    }
    const int id = QFontDatabase::addApplicationFont(fontPath);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qCWarning(fw::lcFramework).noquote() << "fw::Icons: cannot load the icon font" << fontPath;
        return false;
    }

    // Read as bytes: the list has a few thousand lines and is read before the first frame.
    QHash<QString, char32_t> map;
    const QByteArray all = list.readAll();
    for (qsizetype start = 0; start < all.size();) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0) end = all.size();
        // Lines are trimmed, so surrounding whitespace reaches neither the name nor the number.
        // Blank lines and lines starting with # are then skipped.
        const QByteArrayView line = QByteArrayView(all).sliced(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArrayView> parts = words(line);
        bool ok = false;
        // A line needs exactly a name and a hexadecimal codepoint: "home e88a" maps home to
        // U+E88A. Zero and values above 0x10FFFF are skipped with a warning.
        const uint code = parts.size() == 2 ? parts[1].toUInt(&ok, 16) : 0;
        if (!ok || code == 0 || code > 0x10FFFF) {
            qCWarning(fw::lcFramework).noquote() << "fw::Icons: ignoring the codepoints line" << QString::fromUtf8(line);
            continue;
        }
        map.insert(QString::fromUtf8(parts[0]), static_cast<char32_t>(code));
    }
    // The map and the family are replaced only after the whole list is read. Any earlier failure
    // returns first and leaves the previous icons in place.
    codepoints() = std::move(map);
    loadedFamily() = families.first();
    warned().clear();
    return true;
}

bool Icons::isLoaded() { return !loadedFamily().isEmpty(); }

QString Icons::family() { return loadedFamily(); }

QString Icons::glyph(const QString &name) {
    const auto it = codepoints().constFind(name);
    if (it == codepoints().constEnd()) {
        if (!warned().contains(name)) {
            warned().insert(name);
            qCWarning(fw::lcFramework).noquote() << "fw::Icons: no icon named" << name << (isLoaded() ? "" : "(icons not loaded)");
        }
        return QString();
    }
    const char32_t code = *it;
    return QString::fromUcs4(&code, 1);
}

QFont Icons::font(int pixelSize) {
    QFont font(family());
    // A QFont pixel size must be positive, so sizes of zero or less become 1.
    font.setPixelSize(pixelSize > 0 ? pixelSize : 1);
    font.setStyleStrategy(QFont::NoFontMerging);  // a missing glyph must not come from another font
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QPixmap Icons::pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio) {
    const QString text = glyph(name);
    if (text.isEmpty() || size <= 0) return QPixmap();
    // The device size is the logical size times the ratio. A size of 24 at ratio 2 makes a
    // 48-pixel image that still draws as 24 logical pixels.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(size));
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
    return pixmap;
}

QIcon Icons::icon(const QString &name, int size, const QColor &color) {
    const QPixmap single = pixmap(name, size, color);
    if (single.isNull()) return QIcon();
    QIcon icon(single);
    // Adds a 2x copy beside the 1x one, so the icon can pick the sharper pixmap on high-density
    // screens.
    icon.addPixmap(pixmap(name, size, color, 2.0));
    return icon;
}

void Icons::apply(QLabel *label, const QString &name, int size, const QColor &color) {
    label->setText(glyph(name));
    label->setFont(font(size));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Its own style sheet, so a page's style sheet cannot recolour or resize the icon.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; font-family: \"%2\"; font-size: %3px; }")
                             .arg(color.name(QColor::HexArgb), family())
                             .arg(size));
    // A fixed square of the pixel size keeps layouts from stretching the glyph's box.
    label->setFixedSize(size, size);
}

QLabel *Icons::label(const QString &name, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    apply(label, name, size, color);
    return label;
}

}  // namespace fw
