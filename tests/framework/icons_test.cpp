/*
 * Checks the icon layer: loading an icon font with its name-to-codepoint list, looking up a name's
 * glyph, drawing that glyph into a coloured pixmap, applying it to a label, and handling unknown
 * names and missing files. Each fixture test loads both files in SetUp, so every lookup in the
 * fixture tests relies on that load having succeeded. The last test runs outside the fixture, so
 * nothing is loaded before it tries the bad paths.
 */
#include "icons.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

// The codepoint list given to every load, including the missing-font case, so that only one of the
// two paths is wrong at a time.
const QString codepoints = QStringLiteral(FIXTURES_DIR "/MaterialIcons-codepoints.txt");

int warnings = 0;
// Message handler that counts warning-level messages into the file-scope counter and drops all
// other types; each test that checks the count resets it first.
void countWarnings(QtMsgType type, const QMessageLogContext &, const QString &) {
    if (type == QtWarningMsg) ++warnings;
}

class IconsTest : public ::testing::Test {
protected:
    // ASSERT inside SetUp stops the test body from running if either file fails to load, instead
    // of letting every lookup fail on its own.
    void SetUp() override { ASSERT_TRUE(fw::Icons::load(QStringLiteral(MATERIAL_ICONS_FONT), codepoints)); }
};

TEST_F(IconsTest, NamesMapToGlyphsTheIconFontHas) {
    EXPECT_EQ(fw::Icons::glyph(QStringLiteral("casino")), QString(QChar(0xeb40)));
    EXPECT_EQ(fw::Icons::glyph(QStringLiteral("flight_takeoff")), QString(QChar(0xe905)));
    const QFontMetrics metrics(fw::Icons::font(24));
    // Each name must give exactly one character, and the 24 px icon font must actually have a
    // glyph for it.
    for (const char *name : {"casino", "flight_takeoff", "account_balance_wallet", "error", "check_circle", "arrow_back"}) {
        const QString glyph = fw::Icons::glyph(QString::fromLatin1(name));
        ASSERT_EQ(glyph.size(), 1) << name;
        EXPECT_TRUE(metrics.inFont(glyph[0])) << name;
    }
}

TEST_F(IconsTest, PixmapsAreTheGlyphInTheGivenColour) {
    const QColor green(0, 200, 83);
    const QImage image = fw::Icons::pixmap(QStringLiteral("check_circle"), 48, green).toImage();
    ASSERT_EQ(image.size(), QSize(48, 48));
    // A filled circle: much of the square is solid green, the corners stay clear.
    int solid = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only fully opaque pixels are checked for colour, so antialiased edge pixels with
            // partial alpha are skipped.
            if (c.alpha() == 255) {
                ++solid;
                EXPECT_EQ(c.rgb(), green.rgb());
            }
        }
    // More than a third of the square: 48 * 48 / 3 = 768 of the 2304 pixels must be solid.
    EXPECT_GT(solid, 48 * 48 / 3);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);

    QLabel label;
    fw::Icons::apply(&label, QStringLiteral("casino"), 70, Qt::white);
    EXPECT_EQ(label.text(), fw::Icons::glyph(QStringLiteral("casino")));
    EXPECT_EQ(label.font().pixelSize(), 70);
    // The label is sized to a square whose side is the pixel size given to apply.
    EXPECT_EQ(label.size(), QSize(70, 70));
}

TEST_F(IconsTest, AnUnknownNameGivesNothingAndWarnsOnce) {
    warnings = 0;
    // Warnings are counted only while this handler is installed, and the previous handler is
    // restored before any assertion runs.
    const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
    const QString first = fw::Icons::glyph(QStringLiteral("no_such_icon"));
    const QString again = fw::Icons::glyph(QStringLiteral("no_such_icon"));
    const QPixmap pixmap = fw::Icons::pixmap(QStringLiteral("no_such_icon"), 24, Qt::white);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(first.isEmpty());
    EXPECT_TRUE(again.isEmpty());
    EXPECT_TRUE(pixmap.isNull());
    // The repeated lookup and the pixmap request for the same unknown name add no further warning,
    // so one warning in total.
    EXPECT_EQ(warnings, 1);
}

TEST(Icons, LoadingFailsForMissingFiles) {
    // The handler keeps the load-failure warnings out of the test output; their count is not
    // checked here.
    const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
    EXPECT_FALSE(fw::Icons::load(QStringLiteral("/nonexistent/icons.ttf"), codepoints));
    EXPECT_FALSE(fw::Icons::load(QStringLiteral(MATERIAL_ICONS_FONT), QStringLiteral("/nonexistent/codepoints")));
    qInstallMessageHandler(previous);
}

}  // namespace
