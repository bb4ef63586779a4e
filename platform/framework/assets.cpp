/*
 * Resolves asset names against one process-wide root folder, keeps each loaded pixmap by name, and
 * registers the bundled fonts with Qt. The root and the pixmap cache are function-local statics
 * shared by all callers. setRoot() has to come before lookups, and it drops every cached pixmap,
 * since those were found under the previous root.
 */
#include "assets.h"
#include "log_lines.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>

namespace fw {

namespace {
QString &rootFolder() {
    static QString folder;
    return folder;
}
}  // namespace

QHash<QString, QPixmap> &Assets::cache() {
    static QHash<QString, QPixmap> pixmaps;
    return pixmaps;
}

void Assets::setRoot(const QString &root) {
    // absolutePath() resolves a relative root against the current directory at this moment, so a
    // later change of directory does not move the root.
    rootFolder() = QDir(root).absolutePath();
    cache().clear();
}

QString Assets::root() { return rootFolder(); }

// For example, if <root>/sounds/spin.mp3 does not exist, "sounds/spin.mp3" resolves to
// <root>/assets/sounds/spin.mp3. A name that already starts with "assets/" gets no second probe.
QString Assets::path(const QString &name) {
    const QDir dir(rootFolder());
    const QString direct = dir.filePath(name);
    if (QFileInfo::exists(direct)) return direct;
    if (!name.startsWith(QLatin1String("assets/"))) {
        const QString underAssets = dir.filePath(QStringLiteral("assets/") + name);
        if (QFileInfo::exists(underAssets)) return underAssets;
    }
    return direct;
}

bool Assets::exists(const QString &name) { return QFileInfo::exists(path(name)); }

QPixmap Assets::pixmap(const QString &name) {
    // The cache is keyed by the name as given. Failures are stored too, so an unreadable file
    // warns once and every later call returns the cached null pixmap.
    if (const auto it = cache().constFind(name); it != cache().constEnd()) return *it;
    QPixmap pixmap(path(name));
    if (pixmap.isNull()) qCWarning(fw::lcFramework).noquote() << "fw::Assets: cannot read the picture" << name << "at" << path(name);
    cache().insert(name, pixmap);
    return pixmap;
}

QStringList Assets::loadFonts() {
    QStringList families;
    QDirIterator it(QDir(rootFolder()).filePath(QStringLiteral("assets/fonts")), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                    QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files.append(it.next());
    files.sort();  // the same order on every machine
    for (const QString &file : files) {
        // A negative id means Qt refused the file. That file is skipped and the remaining fonts
        // still load.
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0) {
            qCWarning(fw::lcFramework).noquote() << "fw::Assets: cannot load the font" << file;
            continue;
        }
        for (const QString &family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family)) families.append(family);
    }
    return families;
}

}  // namespace fw
