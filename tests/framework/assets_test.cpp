/*
 * Tests the asset lookup against a temporary root holding a red 8×4 picture, an empty sound file
 * and an icon font copied into a nested fonts folder. SetUp points Assets at that root before each
 * test, so each test resolves names against its own fresh folder.
 */
#include "assets.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AssetsTest : public ::testing::Test {
protected:
    QTemporaryDir root;

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir dir(root.path());
        ASSERT_TRUE(dir.mkpath(QStringLiteral("assets/fonts/extra")));
        ASSERT_TRUE(dir.mkpath(QStringLiteral("assets/sounds")));
        QImage logo(8, 4, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("assets/logo.png"))));
        QFile sound(dir.filePath(QStringLiteral("assets/sounds/spin.mp3")));
        ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MATERIAL_ICONS_FONT), dir.filePath(QStringLiteral("assets/fonts/extra/Icons.ttf"))));
        fw::Assets::setRoot(root.path());
    }
};

// A name starting with "sounds/" resolves under assets/ although it lacks that prefix.
TEST_F(AssetsTest, ResolvesProjectAndSoundNamesUnderTheRoot) {
    const QDir dir(root.path());
    EXPECT_EQ(fw::Assets::path(QStringLiteral("assets/logo.png")), dir.filePath(QStringLiteral("assets/logo.png")));
    EXPECT_EQ(fw::Assets::path(QStringLiteral("sounds/spin.mp3")), dir.filePath(QStringLiteral("assets/sounds/spin.mp3")));
    EXPECT_FALSE(fw::Assets::exists(QStringLiteral("assets/missing.png")));
}

// After the file is deleted, an equal cacheKey shows the second read came from the kept picture
// and not from disk. An unknown name yields a null pixmap.
TEST_F(AssetsTest, PicturesAreReadOnceAndKept) {
    const QPixmap first = fw::Assets::pixmap(QStringLiteral("assets/logo.png"));
    ASSERT_EQ(first.size(), QSize(8, 4));
    QFile::remove(fw::Assets::path(QStringLiteral("assets/logo.png")));
    EXPECT_EQ(fw::Assets::pixmap(QStringLiteral("assets/logo.png")).cacheKey(), first.cacheKey());
    EXPECT_TRUE(fw::Assets::pixmap(QStringLiteral("assets/missing.png")).isNull());
}

// The font sits in fonts/extra, one folder deeper, so loading has to look into subfolders. The
// result lists family names, not file names.
TEST_F(AssetsTest, LoadsEveryFontUnderTheFontsFolder) { EXPECT_EQ(fw::Assets::loadFonts(), QStringList{QStringLiteral("Material Icons")}); }

}  // namespace
