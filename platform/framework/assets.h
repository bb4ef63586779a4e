#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace fw {

// The engine's asset folder. Screens name assets as they are listed in the project
// ("assets/logo.png"); the audio player names its sounds without the leading "assets/"
// ("sounds/spin.mp3"), and those are found under <root>/assets as well.
class Assets final {
public:
    static void setRoot(const QString &root);
    static QString root();

    // The file for an asset name: <root>/<name> when it exists, else <root>/assets/<name>
    // when that exists, else <root>/<name>.
    static QString path(const QString &name);
    static bool exists(const QString &name);

    // Loaded once and kept; a null pixmap, with one warning, when the file cannot be read.
    static QPixmap pixmap(const QString &name);

    // Adds every .ttf and .otf under <root>/assets/fonts to the application's fonts and
    // returns the families they brought.
    static QStringList loadFonts();

private:
    static QHash<QString, QPixmap> &cache();
};

}  // namespace fw
